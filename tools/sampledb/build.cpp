// Builds a database directory: merges the standard layout with the
// description, then runs every writer of the table in order inside the
// target directory, through the project's own file layer.
#include "tools/sampledb/sampledb.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/files/file_table.h"
#include "tools/sampledb/existing.h"
#include "tools/sampledb/writers.h"

extern const char kDemoDescription[];
extern const char kWordProcessorOffice[];
extern const char kStandardLayout[];

namespace sampledb {
namespace {

// Later documents add to earlier ones: the lists of records that make a
// section are joined, maps merged, a list of files is merged by name; a
// list inside a record (a fax's command lines, a generator's names) is one
// value, which a later document replaces.
void merge(YAML::Node into, const YAML::Node& from, bool section = true);

YAML::Node merged_files(const YAML::Node& a, const YAML::Node& b) {
    YAML::Node out(YAML::NodeType::Sequence);
    for (const auto& f : a) {
        bool replaced = false;
        for (const auto& g : b)
            if (text(g, "name") == text(f, "name")) replaced = true;
        if (!replaced) out.push_back(f);
    }
    for (const auto& g : b) out.push_back(g);
    return out;
}

void merge(YAML::Node into, const YAML::Node& from, bool section) {
    for (const auto& kv : from) {
        const std::string key = kv.first.as<std::string>();
        YAML::Node mine = into[key];
        if (mine && mine.IsSequence() && kv.second.IsSequence()) {
            if (key == "files") {
                into[key] = merged_files(mine, kv.second);
            } else if (!section) {
                into[key] = YAML::Clone(kv.second);
            } else {
                for (const auto& item : kv.second) mine.push_back(item);
            }
        } else if (mine && mine.IsMap() && kv.second.IsMap()) {
            merge(mine, kv.second, false);
        } else {
            into[key] = YAML::Clone(kv.second);
        }
    }
}

void read_databases(const YAML::Node& d, BuildContext& ctx) {
    for (const auto& db : d["databases"]) {
        DatabaseDirs dirs;
        dirs.name = text(db, "name");
        dirs.data_dir = text(db, "data_dir");
        dirs.activity_dir = text(db, "activity_dir", dirs.data_dir);
        dirs.definitions_dir = text(db, "definitions_dir", dirs.data_dir);
        ctx.databases.push_back(dirs);
    }
}

// Merges the documents of `yaml` into `description`; false (with the
// reason in errors) when it is not a map of sections.
bool read_description(const std::string& yaml, YAML::Node description, std::vector<std::string>* errors) {
    try {
        for (const auto& doc : YAML::LoadAll(yaml)) {
            if (doc.IsNull()) continue;
            if (!doc.IsMap()) {
                errors->push_back("the description must be a map of sections");
                return false;
            }
            merge(description, doc);
        }
    } catch (const YAML::Exception& e) {
        errors->push_back(std::string("description: ") + e.what());
        return false;
    }
    return true;
}

// The checks that refuse a description before anything is written.
void run_checks(const YAML::Node& description, BuildContext& ctx) {
    try {
        for (CheckFunction check : description_checks()) check(description, ctx);
    } catch (const YAML::Exception& e) {
        ctx.fail(std::string("description: ") + e.what());
    }
}

// Runs the writers `chosen` admits inside the current directory; stops at
// the first writer that fails.
template <typename Chosen>
void run_writers(const YAML::Node& description, BuildContext& ctx, Chosen chosen) {
    try {
        for (const Writer& w : writers_in_order()) {
            if (!ctx.errors.empty()) break;
            if (chosen(w)) w.write(description, ctx);
        }
    } catch (const YAML::Exception& e) {
        ctx.fail(std::string("description: ") + e.what());
    }
}

const AddableSection* addable(const std::string& section) {
    for (const AddableSection& a : addable_sections())
        if (section == a.section) return &a;
    return nullptr;
}

// Before --add writes anything: every section is one it takes, every
// entry has its code and database, and no definition is there already
// unless it is to be replaced.
bool may_add(const YAML::Node& description, bool replace, BuildContext& ctx) {
    for (const auto& kv : description) {
        const std::string section = kv.first.as<std::string>();
        if (addable(section) == nullptr) {
            std::string known;
            for (const AddableSection& a : addable_sections()) known += std::string(known.empty() ? "" : ", ") + a.section;
            ctx.fail("--add takes the sections " + known + "; not " + section);
        }
    }
    if (!ctx.errors.empty()) return false;
    run_checks(description, ctx);
    for (const AddableSection& a : addable_sections())
        for (const YAML::Node& entry : description[a.section]) {
            StoredHeader h;
            if (!a.header(entry, ctx, &h) || replace) continue;
            int handle = 0;
            const int16_t st = open_file(&handle, h.file.c_str(), kModeReadOnly);
            if (st != 0 && st != kAlreadyOpen) {
                ctx.fail("cannot open " + h.file + ": status " + std::to_string(st));
                continue;
            }
            if (read_record(handle, h.key.c_str(), nullptr) == 0)
                ctx.fail(h.what + " is in " + h.file + " already (--replace writes over it)");
            if (st == 0) close_file(handle);
        }
    return ctx.errors.empty();
}

}  // namespace

std::string demo_description() { return kDemoDescription; }

std::string office_description(char kind) {
    return demo_description() + "\n" + kWordProcessorOffice + "\n---\nsystem_parameters: {word_processor_kind: \"" +
           std::string(1, kind) + "\", word_processor: wpdemo}\n";
}

int build(const std::string& yaml, const std::string& dir, std::vector<std::string>* errors) {
    YAML::Node description(YAML::NodeType::Map);
    try {
        for (const auto& doc : YAML::LoadAll(kStandardLayout))
            if (doc.IsMap()) merge(description, doc);
    } catch (const YAML::Exception& e) {
        errors->push_back(std::string("layout: ") + e.what());
        return 1;
    }
    if (!read_description(yaml, description, errors)) return 1;
    BuildContext ctx;
    try {
        read_databases(description, ctx);
    } catch (const YAML::Exception& e) {
        ctx.fail(std::string("description: ") + e.what());
    }
    // A description the checks refuse writes nothing, not even DIR.
    if (ctx.errors.empty()) run_checks(description, ctx);
    if (!ctx.errors.empty()) return ctx.handed_on(errors);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        errors->push_back("cannot make " + dir + ": " + ec.message());
        return 1;
    }
    ctx.root = std::filesystem::absolute(dir).string();
    {
        CurrentDirectory here(dir);
        init_file_table();
        run_writers(description, ctx, [](const Writer&) { return true; });
        close_all_files();
    }
    return ctx.handed_on(errors);
}

int add(const std::string& yaml, const std::string& dir, bool replace, std::vector<std::string>* errors) {
    YAML::Node description(YAML::NodeType::Map);
    if (!read_description(yaml, description, errors)) return 1;
    BuildContext ctx;
    if (!existing_directory(dir, ctx, errors)) return 1;
    ctx.adding = true;
    {
        CurrentDirectory here(dir);
        // Stations may have the files open: every change is a record operation.
        init_file_table(2);
        bool may = false;
        try {
            may = read_existing_databases(ctx) && may_add(description, replace, ctx);
        } catch (const YAML::Exception& e) {
            ctx.fail(std::string("description: ") + e.what());
        }
        if (may)
            run_writers(description, ctx, [](const Writer& w) {
                for (const AddableSection& a : addable_sections())
                    if (std::strcmp(a.writer, w.name) == 0) return true;
                return false;
            });
        close_all_files();
    }
    return ctx.handed_on(errors);
}

}  // namespace sampledb
