// Builds a database directory: merges the standard layout with the
// description, then runs every registered writer in order inside the
// target directory, through the project's own file layer.
#include "tools/sampledb/sampledb.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/files/file_table.h"
#include "tools/sampledb/writers.h"

extern const char kDemoDescription[];
extern const char kStandardLayout[];

namespace sampledb {
namespace {

// Later documents add to earlier ones: lists are joined, maps merged, a
// list of files is merged by name.
void merge(YAML::Node into, const YAML::Node& from);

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

void merge(YAML::Node into, const YAML::Node& from) {
    for (const auto& kv : from) {
        const std::string key = kv.first.as<std::string>();
        YAML::Node mine = into[key];
        if (mine && mine.IsSequence() && kv.second.IsSequence()) {
            if (key == "files") {
                into[key] = merged_files(mine, kv.second);
            } else {
                for (const auto& item : kv.second) mine.push_back(item);
            }
        } else if (mine && mine.IsMap() && kv.second.IsMap()) {
            merge(mine, kv.second);
        } else {
            into[key] = YAML::Clone(kv.second);
        }
    }
}

class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
private:
    std::filesystem::path old_;
};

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

}  // namespace

std::string demo_description() { return kDemoDescription; }

int build(const std::string& yaml, const std::string& dir, std::vector<std::string>* errors) {
    YAML::Node description(YAML::NodeType::Map);
    try {
        for (const auto& doc : YAML::LoadAll(kStandardLayout))
            if (doc.IsMap()) merge(description, doc);
        for (const auto& doc : YAML::LoadAll(yaml)) {
            if (doc.IsNull()) continue;
            if (!doc.IsMap()) {
                errors->push_back("the description must be a map of sections");
                return 1;
            }
            merge(description, doc);
        }
    } catch (const YAML::Exception& e) {
        errors->push_back(std::string("description: ") + e.what());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        errors->push_back("cannot make " + dir + ": " + ec.message());
        return 1;
    }
    BuildContext ctx;
    ctx.root = std::filesystem::absolute(dir).string();
    std::vector<Writer> writers = writer_registry();
    std::stable_sort(writers.begin(), writers.end(),
                     [](const Writer& a, const Writer& b) { return a.order < b.order; });
    {
        CurrentDirectory here(dir);
        try {
            read_databases(description, ctx);
            init_file_table();
            for (const Writer& w : writers) {
                w.write(description, ctx);
                if (!ctx.errors.empty()) break;
            }
        } catch (const YAML::Exception& e) {
            ctx.fail(std::string("description: ") + e.what());
        }
        close_all_files();
    }
    errors->insert(errors->end(), ctx.errors.begin(), ctx.errors.end());
    return ctx.errors.empty() ? 0 : 1;
}

}  // namespace sampledb
