// The code tables of P3.DAT: plain codes ("codes", by table letter), the
// account reps of table '2' ("reps") and the countries of table '6' with
// their address templates ("countries").
//
//   codes:
//     "0": [[CAL, Phone call], [MTG, Meeting]]   # table letter: [code, description]
//     "I": [[MFG, Manufacturing]]                # a user table named by a field
//   reps:
//     - {code: JDS, description: "Jane Sato", name: "Jane D. Sato", title: ...,
//        phone: "2075550100", company: ..., address: [line, line, line],
//        dial: {mode: T, access: "", card: "", suffix: "", prefix_1: "9", prefix_2: ""}}
//   countries:
//     - {code: US, name: United States, template: ["[32] [33] [34] [35]", ...]}   # 8 lines of 25
//   All of them go to P3.DAT of the first database. A description longer
//   than its table's field (20 characters; 30 in tables 7 and 9) is refused.
#include <cstring>

#include "lib/records/record_io.h"
#include "tools/sampledb/dictionary_fields.h"

namespace sampledb {
namespace {

class CodeFile {
public:
    CodeFile(BuildContext& ctx) : ctx_(ctx) {
        const DatabaseDirs* db = database_named(ctx, "");
        if (!db) {
            ctx.fail("codes: no database to hold P3.DAT");
            return;
        }
        path_ = BuildContext::join(db->data_dir, "P3.DAT");
        handle_ = ctx.open(path_);
    }
    ~CodeFile() {
        if (handle_) close_file(handle_);
    }
    bool ok() const { return handle_ != 0; }
    // Starts a record of the table with its key and description.
    void begin(void* record, char table, const std::string& code, const std::string& description) {
        CodeRecord& r = *static_cast<CodeRecord*>(record);
        std::memset(&r, ' ', sizeof r);
        r.length = code_record_length(table);
        std::memset(r.key, 0, sizeof r.key);
        const KeyText key = code_key(table, code);
        std::memcpy(r.key, key.c_str(), key.size());
        sampledb::put_text(reinterpret_cast<char*>(&r) + offsetof(CodeRecord, description), description_width(table),
                           description);
    }
    bool write(const void* record, const std::string& what) {
        const int16_t status = write_code(handle_, record);
        if (status != 0) ctx_.fail("cannot write " + path_ + " " + what + ": status " + std::to_string(status));
        return status == 0;
    }
private:
    BuildContext& ctx_;
    std::string path_;
    int handle_ = 0;
};

void write_plain_codes(const YAML::Node& codes, CodeFile& file) {
    for (const auto& table : codes) {
        const std::string letter = table.first.as<std::string>();
        for (const YAML::Node& entry : table.second) {
            CodeRecord r;
            file.begin(&r, letter[0], entry[0].as<std::string>(), entry.size() > 1 ? entry[1].as<std::string>() : "");
            if (!file.write(&r, "code " + letter + entry[0].as<std::string>())) return;
        }
    }
}

void write_reps(const YAML::Node& reps, CodeFile& file) {
    for (const YAML::Node& rep : reps) {
        RepRecord r;
        file.begin(&r, '2', text(rep, "code"), text(rep, "description", text(rep, "name")));
        const YAML::Node dial = rep["dial"];
        put_text(r.dial_mode, sizeof r.dial_mode, text(dial, "mode"));
        put_text(r.access_number, sizeof r.access_number, text(dial, "access"));
        put_text(r.card_number, sizeof r.card_number, text(dial, "card"));
        put_text(r.dial_suffix, sizeof r.dial_suffix, text(dial, "suffix"));
        put_text(r.dial_prefix_1, sizeof r.dial_prefix_1, text(dial, "prefix_1"));
        put_text(r.dial_prefix_2, sizeof r.dial_prefix_2, text(dial, "prefix_2"));
        put_text(r.name, sizeof r.name, text(rep, "name"));
        put_text(r.title, sizeof r.title, text(rep, "title"));
        put_text(r.phone, sizeof r.phone, text(rep, "phone"));
        put_text(r.company, sizeof r.company, text(rep, "company"));
        char* lines[] = {r.address_1, r.address_2, r.address_3};
        const YAML::Node address = rep["address"];
        for (size_t i = 0; address && i < address.size() && i < 3; ++i)
            put_text(lines[i], sizeof r.address_1, address[i].as<std::string>());
        if (!file.write(&r, "rep " + text(rep, "code"))) return;
    }
}

void write_countries(const YAML::Node& countries, CodeFile& file) {
    for (const YAML::Node& country : countries) {
        CountryFormatRecord r;
        file.begin(&r, '6', text(country, "code"), text(country, "name"));
        const YAML::Node lines = country["template"];
        for (size_t i = 0; lines && i < lines.size() && i < static_cast<size_t>(kTemplateLines); ++i)
            put_text(r.template_lines[i], kTemplateLineWidth, lines[i].as<std::string>());
        if (!file.write(&r, "country " + text(country, "code"))) return;
    }
}

}  // namespace

void write_codes(const YAML::Node& description, BuildContext& ctx) {
    if (!description["codes"] && !description["reps"] && !description["countries"]) return;
    CodeFile file(ctx);
    if (!file.ok()) return;
    if (description["codes"]) write_plain_codes(description["codes"], file);
    if (ctx.errors.empty()) write_reps(description["reps"], file);
    if (ctx.errors.empty()) write_countries(description["countries"], file);
}

namespace {

void check_description(char table, const std::string& code, const std::string& description, BuildContext& ctx) {
    const size_t width = description_width(table);
    if (description.size() <= width) return;
    ctx.fail("codes: the description of " + std::string(1, table) + " " + code + ", \"" + description + "\", has " +
             std::to_string(description.size()) + " characters; table " + std::string(1, table) + " holds " +
             std::to_string(width));
}

}  // namespace

// Every description fits its field, before anything is written.
void check_codes(const YAML::Node& d, BuildContext& ctx) {
    for (const auto& table : d["codes"])
        for (const YAML::Node& entry : table.second)
            if (entry.size() > 1)
                check_description(table.first.as<std::string>()[0], entry[0].as<std::string>(),
                                  entry[1].as<std::string>(), ctx);
    for (const YAML::Node& rep : d["reps"])
        check_description('2', text(rep, "code"), text(rep, "description", text(rep, "name")), ctx);
    for (const YAML::Node& country : d["countries"])
        check_description('6', text(country, "code"), text(country, "name"), ctx);
}

}  // namespace sampledb
