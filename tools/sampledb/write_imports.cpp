// The "imports" section: import headers ("I" + code in P5.DAT, or CP5.DAT
// with company: true) and their field maps ("01") in P6.DAT or CP6.DAT.
//
//   imports:
//     - code: LEADS               # 6 characters at most
//       company: false            # true: CP5.DAT and CP6.DAT
//       database: DEMO            # default: the first database
//       title: "New leads"
//       mode: 4                   # 1 add all, 2 add new, 3 update found, 4 update or add
//       drive: C                  # A and B are diskettes
//       file: "IMPORTS\LEADS*.ACD"   # '*' and '?' match several files
//       format: ACD               # or FFF
//       take_codes: true
//       take_activities: true
//       take_comments: true
//       make_salutation: true
//       update_all: false         # mode 3: every match updated
//       match_company_zip: false
//       zip_extension_column: 9   # blank when absent
//       tags: {description: FLD, code: COD, record: CON, activity: ACT, comment: CMT, end: END}
//       fields:                   # ACD: column; FFF: start and width
//         - {field: Record Number, column: 1, action: N}
//         - {field: Last Name, column: 2, match: P, action: Y}
//   import_files:                 # text files to import, DOS text (CR LF)
//     - file: "IMPORTS\LEADS1.ACD"   # in the installation directory
//       lines: ["CON,...", "END"]
#include <cstring>
#include <string>

#include "lib/dos/path_building.h"
#include "platform/dos/plain_file.h"

#include "platform/video/cp437.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"
#include "transfer/import_records.h"

namespace sampledb {
namespace {

char yes_no(const YAML::Node& e, const char* key) {
    const YAML::Node v = e[key];
    return v && v.as<bool>() ? 'Y' : 'N';
}

bool field_number(const YAML::Node& f, const std::vector<DictField>& fields, const std::string& code, int* n,
                  BuildContext& ctx) {
    const std::string given = text(f, "field");
    if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos) *n = std::stoi(given);
    else if (field_named_or_numbered(fields, given, n) == nullptr) {
        ctx.fail("imports: import " + code + " names no field " + given);
        return false;
    }
    if (*n < 21 || *n >= kDictionarySlots) {
        ctx.fail("imports: a mapped field number is 21 to 199");
        return false;
    }
    return true;
}

template <typename Map>
void put_flags(Map& map, int n, const YAML::Node& f) {
    map.match[n] = text(f, "match", " ")[0];
    map.action[n] = text(f, "action", "Y")[0];
}

bool write_map(const YAML::Node& e, const std::string& key, bool fixed, bool company, const std::string& database,
               int handle, const YAML::Node& description, BuildContext& ctx) {
    const std::vector<DictField> fields = dictionary_fields(dictionary_section(description, database), !company, ctx);
    const std::string code = text(e, "code");
    if (fixed) {
        ImportFieldMapFff map;
        std::memset(&map, 0, sizeof map);
        std::memcpy(map.key, key.data(), sizeof map.key);
        std::memset(map.match, ' ', sizeof map.match);
        std::memset(map.action, ' ', sizeof map.action);
        for (const YAML::Node& f : e["fields"]) {
            int n = 0;
            if (!field_number(f, fields, code, &n, ctx)) return false;
            map.start[n] = static_cast<uint16_t>(std::stoi(text(f, "start", "0")));
            map.width[n] = static_cast<uint16_t>(std::stoi(text(f, "width", "0")));
            put_flags(map, n, f);
        }
        set_length(&map, sizeof map);
        return ctx.put(handle, key, &map, "import field map " + key);
    }
    ImportFieldMapAcd map;
    std::memset(&map, 0, sizeof map);
    std::memcpy(map.key, key.data(), sizeof map.key);
    std::memset(map.match, ' ', sizeof map.match);
    std::memset(map.action, ' ', sizeof map.action);
    for (const YAML::Node& f : e["fields"]) {
        int n = 0;
        if (!field_number(f, fields, code, &n, ctx)) return false;
        map.column[n] = static_cast<uint16_t>(std::stoi(text(f, "column", "0")));
        put_flags(map, n, f);
    }
    set_length(&map, sizeof map);
    return ctx.put(handle, key, &map, "import field map " + key);
}

void write_import(const YAML::Node& e, const YAML::Node& description, BuildContext& ctx) {
    const std::string code = text(e, "code");
    if (code.empty() || code.size() > 6) {
        ctx.fail("imports: an import needs a code of 1 to 6 characters");
        return;
    }
    const DatabaseDirs* db = database_named(ctx, text(e, "database"));
    if (db == nullptr) {
        ctx.fail("imports: import " + code + " names no database of the description");
        return;
    }
    const bool company = e["company"] && e["company"].as<bool>();
    const int headers = ctx.open(BuildContext::join(db->definitions_dir, company ? "CP5.DAT" : "P5.DAT"));
    const int details = ctx.open(BuildContext::join(db->definitions_dir, company ? "CP6.DAT" : "P6.DAT"));
    if (headers == 0 || details == 0) return;
    ImportDefinition d;
    std::memset(&d, ' ', sizeof d);
    std::memset(d.rest, 0, sizeof d.rest);
    d.kind = kImportKind;
    put_text(d.code, sizeof d.code, code);
    put_text(d.title, sizeof d.title, utf8_to_cp437(text(e, "title")));
    d.mode = text(e, "mode", "4")[0];
    d.drive = text(e, "drive", "C")[0];
    const std::string file = text(e, "file");
    if (file.size() > sizeof d.file_name) {
        ctx.fail("imports: import " + code + ": a file name holds at most 30 characters");
        return;
    }
    put_text(d.file_name, sizeof d.file_name, file);
    put_text(d.format, sizeof d.format, text(e, "format", "ACD"));
    d.take_codes = yes_no(e, "take_codes");
    d.take_activities = yes_no(e, "take_activities");
    d.take_comments = yes_no(e, "take_comments");
    d.make_salutation = yes_no(e, "make_salutation");
    const YAML::Node tags = e["tags"];
    put_text(d.tag_descriptions, kImportTagSize, text(tags, "description"));
    put_text(d.tag_codes, kImportTagSize, text(tags, "code"));
    put_text(d.tag_record, kImportTagSize, text(tags, "record"));
    put_text(d.tag_activity, kImportTagSize, text(tags, "activity"));
    put_text(d.tag_comment, kImportTagSize, text(tags, "comment"));
    put_text(d.tag_end, kImportTagSize, text(tags, "end"));
    d.update_all = yes_no(e, "update_all");
    d.match_company_zip = yes_no(e, "match_company_zip");
    put_text(d.zip_extension_column, sizeof d.zip_extension_column, text(e, "zip_extension_column"));
    set_length(&d, offsetof(ImportDefinition, rest));
    const std::string key = import_header_key(d.code);
    if (!ctx.put(headers, key, &d, "import " + code)) return;
    write_map(e, import_map_key(key), text(e, "format", "ACD") == "FFF", company, db->name, details, description, ctx);
}

void write_import_file(const YAML::Node& f, BuildContext& ctx) {
    const std::string path = text(f, "file");
    std::string body;
    for (const YAML::Node& line : f["lines"]) body += utf8_to_cp437(line.as<std::string>()) + "\r\n";
    const std::string dir = path.find('\\') == std::string::npos ? "" : path.substr(0, path.rfind('\\'));
    if (!dir.empty()) make_directory_path(dir.c_str());
    bool created = false;
    std::string reason;
    const int fd = dos::open_block_file(path, &created, &reason);
    if (fd < 0 || !dos::truncate_block_file(fd, 0) ||
        dos::write_block(fd, 0, body.data(), body.size()) != static_cast<long>(body.size())) {
        ctx.fail("import_files: " + path + " cannot be written: " + reason);
    }
    if (fd >= 0) dos::close_block_file(fd);
}

}  // namespace

void write_imports(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& e : d["imports"]) {
        write_import(e, d, ctx);
        if (!ctx.errors.empty()) return;
    }
    for (const YAML::Node& f : d["import_files"]) write_import_file(f, ctx);
}

}  // namespace sampledb
