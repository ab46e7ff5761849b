// The "dictionaries" section: DDB.SYS and DCB.SYS of each database, the
// field list record ("fPROSPECT  ", "fCOMPANY   ") and one field
// definition record ("F" and the upper-cased name) per field.
//
//   dictionaries:
//     - database: DEMO              # default: the first database
//       contact:                    # DDB.SYS; company: the same for DCB.SYS
//         description: "Contacts"
//         standard: true            # the fixed part's fields first (21 on)
//         fields:                   # user fields, packed after the fixed part
//           - {name: Industry, type: A, length: 3, code_table: I}
//           - {name: Budget, type: N, width: 10}   # numbers: 8-byte reals
//           - {name: Spare, type: a, length: 4, at: 900}  # at: offset from byte 0
//         definitions:              # field records alone, for fields the list
//           - {name: Activity Code, length: 3, code_table: "0"}   # does not hold
#include <cctype>
#include <cstring>

#include "lib/dictionary/field_dictionary.h"
#include "tools/sampledb/dictionary_fields.h"

namespace sampledb {
namespace {

FieldDefinition definition_of(const DictField& f) {
    FieldDefinition d;
    std::memset(&d, 0, sizeof d);
    d.length = sizeof d;
    std::string key = "F" + f.name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    put_text(d.key, 16, key);
    d.type_letter = field_type_letter(f.type);
    d.coded = f.code_table ? 'F' : ' ';
    d.width = f.width;
    d.decimals = f.decimals;
    put_text(d.code_file, sizeof d.code_file, f.code_table ? "P3.DAT" : "");
    put_text(d.code_prefix, sizeof d.code_prefix, f.code_table ? std::string(1, f.code_table) : "");
    return d;
}

void write_one(const YAML::Node& section, bool contact, const DatabaseDirs& db, BuildContext& ctx) {
    const YAML::Node part = section[contact ? "contact" : "company"];
    if (!part) return;
    const std::vector<DictField> fields = dictionary_fields(section, contact, ctx);
    if (!ctx.errors.empty()) return;
    if (fields.size() > static_cast<size_t>(kMaxStoredFields)) {
        ctx.fail("a dictionary holds at most " + std::to_string(kMaxStoredFields) + " fields");
        return;
    }
    DictionaryRecord list;
    std::memset(&list, 0, sizeof list);
    const char* key = contact ? kContactDictionaryKey : kCompanyDictionaryKey;
    std::memcpy(list.key, key, std::strlen(key));
    put_text(list.description, sizeof list.description, text(part, "description", contact ? "Contacts" : "Companies"));
    put_text(list.real_file_name, sizeof list.real_file_name, contact ? "P1.DAT" : "P2.DAT");
    uint16_t record_length = contact ? kContactFixedLength : kCompanyFixedLength;
    for (size_t i = 0; i < fields.size(); ++i) {
        const DictField& f = fields[i];
        FieldEntry& e = list.entries[i];
        put_text(e.name, sizeof e.name, f.name);
        e.type = f.type;
        e.length = f.length;
        e.decimals = f.decimals;
        e.offset = static_cast<uint16_t>(f.at - 2);
        const auto end = static_cast<uint16_t>(f.at + field_value_size(f.type, f.length));
        if (end > record_length) record_length = end;
    }
    list.field_count = static_cast<uint16_t>(fields.size());
    list.record_length = record_length;
    list.length = static_cast<uint16_t>(kDictionaryHeadSize + sizeof(FieldEntry) * fields.size());

    const std::string path = BuildContext::join(db.data_dir, contact ? kContactDictionaryFile : kCompanyDictionaryFile);
    const int handle = ctx.open(path);
    if (handle == 0) return;
    if (ctx.put(handle, key, &list, path + " field list")) {
        std::vector<DictField> all = fields;
        // The activity fields (12 to 20) are not in the list; a coded one
        // needs its own record for the lists that offer its codes.
        for (const YAML::Node& n : part["definitions"]) {
            DictField f;
            f.name = text(n, "name").substr(0, 15);
            f.type = kUpperAlpha;
            f.length = static_cast<uint8_t>(number(n, "length", 3));
            f.width = f.length;
            const std::string table = text(n, "code_table");
            f.code_table = table.empty() ? 0 : table[0];
            all.push_back(f);
        }
        for (const DictField& f : all) {
            const FieldDefinition d = definition_of(f);
            if (!ctx.put(handle, std::string(d.key, 16), &d, path + " field " + f.name)) break;
        }
    }
    close_file(handle);
}

}  // namespace

void write_dictionaries(const YAML::Node& description, BuildContext& ctx) {
    for (const YAML::Node& section : description["dictionaries"]) {
        const DatabaseDirs* db = database_named(ctx, text(section, "database"));
        if (!db) {
            ctx.fail("dictionaries: no database '" + text(section, "database") + "'");
            return;
        }
        write_one(section, true, *db, ctx);
        write_one(section, false, *db, ctx);
        if (!ctx.errors.empty()) return;
    }
}

}  // namespace sampledb
