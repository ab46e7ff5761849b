// The "system_parameters" and "database_settings" sections: PARM.SYS
// "*******" and, per database, the VOLUME.SYS records "01" (from the
// database's entry and its settings), "05" and "35" (key set-ups), "06"
// (counters) and "08" (access list).
//
//   system_parameters:
//     default_printers: [LASER, DOTMAT, ""]    # LPT1 to LPT3
//     dos_commands: Y                          # N: DOS commands not allowed
//     word_processor_kind: "0"                 # 1-5 a merge method
//     word_processor: "WP"
//     documents_dir: "DOCS"
//     document_extension: DOC
//   database_settings:
//     - database: DEMO
//       company_file: Y
//       follow_up_rule: 1
//       salutations: F                         # F formal
//       spare_option: Y                        # offset 258 (also spelt option_258)
//       login_option: N                        # offset 261 (also spelt option_261)
//       option_flags: YNNNNNNNNN
//       default_prefix: ""
//       default_state: ME
//       default_country: US
//       contact_keys: [{name: Record Number, field: 21}, ...]   # key paths from 0
//       company_number_key: {name: Company Number, field: 56}   # after them
//       company_keys: [{name: Company Number, field: 21}, ...]
//       counter: {contacts: 120, companies: 40}   # default: the highest on file
//       access_list: [{user: JDS, group: A, level: 96}]   # none: no record
//   Key types, widths and decimals come from the field in the dictionary;
//   a key entry may give them as type (letter), width and decimals.
#include <cctype>
#include <cstring>

#include "lib/dictionary/field_types.h"
#include "lib/records/record_io.h"
#include "lib/settings/settings_records.h"
#include "tools/sampledb/dictionary_fields.h"

namespace sampledb {
namespace {

// Only the first character of the value counts, so "Yes" gives 'Y'. An empty value gives the
// fallback, so a one-character field never receives a zero byte merely because its setting is
// empty.
char letter(const YAML::Node& n, const char* key, char fallback) {
    const std::string t = text(n, key);
    return t.empty() ? fallback : t[0];
}

// Without the section this leaves PARM.SYS unopened. It returns nothing, so write_settings learns
// of a failure from ctx.errors alone.
void write_system_parameters(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node p = description["system_parameters"];
    if (!p) return;
    SystemParameters r;
    // The whole structure goes to the file byte by byte, so it is cleared first, along with any
    // padding. A field not filled below stays zero.
    std::memset(&r, 0, sizeof r);
    r.length = sizeof r;
    std::memcpy(r.key, kSystemParametersKey, sizeof r.key);
    // Printer slots that the list does not reach stay blank rather than zero: with two printers
    // listed, the third slot is all spaces.
    std::memset(r.default_printers, ' ', sizeof r.default_printers);
    const YAML::Node printers = p["default_printers"];
    // The record has room for three printers, so further entries are ignored without an error.
    // Testing the node first lets the list be left out.
    for (size_t i = 0; printers && i < printers.size() && i < 3; ++i)
        put_text(r.default_printers[i], sizeof r.default_printers[i], printers[i].as<std::string>());
    r.dos_commands = letter(p, "dos_commands", 'Y');
    r.word_processor_kind = letter(p, "word_processor_kind", '0');
    put_text(r.word_processor, sizeof r.word_processor, text(p, "word_processor"));
    put_text(r.documents_dir, sizeof r.documents_dir, text(p, "documents_dir"));
    put_text(r.document_extension, sizeof r.document_extension, text(p, "document_extension"));
    // The file is opened only once the record is complete. A handle of 0 means that the open
    // failed, and there is then nothing to close.
    const int handle = ctx.open("PARM.SYS");
    if (handle == 0) return;
    ctx.put(handle, kSystemParametersKey, &r, "PARM.SYS system parameters");
    close_file(handle);
}

// Builds the record in memory and leaves the writing to write_database_settings. The directories
// come from db, the title from the "databases" section and the options from the settings entry s.
DatabaseRecord database_record(const DatabaseDirs& db, const YAML::Node& description, const YAML::Node& s) {
    DatabaseRecord r;
    // This record starts as spaces, not zeros, so its unused text reads as blanks. Only
    // field_defaults is set back to zero, and the length is stored after the fill, which would
    // otherwise overwrite it.
    std::memset(&r, ' ', sizeof r);
    std::memset(r.field_defaults, 0, sizeof r.field_defaults);
    r.length = sizeof r;
    const KeyText key = volume_key(kDatabaseKind, db.name);
    std::memcpy(r.key, key.c_str(), sizeof r.key);
    std::string title;
    // The search does not stop at a match, so if two entries share the name the title of the later
    // one is kept. Without a match the title stays empty.
    for (const YAML::Node& d : description["databases"])
        if (text(d, "name") == db.name) title = text(d, "title");
    ::put_text(r.title, title);
    ::put_text(r.data_dir, db.data_dir);
    ::put_text(r.activity_dir, db.activity_dir);
    ::put_text(r.definitions_dir, db.definitions_dir);
    ::put_text(r.default_prefix, text(s, "default_prefix"));
    ::put_text(r.default_state, text(s, "default_state"));
    ::put_text(r.default_country, text(s, "default_country"));
    // The spelling is chosen by whether spare_option is present, not by its value. If both
    // spellings are given, option_258 is ignored, even when spare_option is empty and so gives
    // 'N'. login_option works the same way.
    r.spare_option = letter(s, s["spare_option"] ? "spare_option" : "option_258", 'N');
    r.salutation_style = letter(s, "salutations", ' ');
    r.login_option = letter(s, s["login_option"] ? "login_option" : "option_261", 'N');
    r.follow_up_rule = letter(s, "follow_up_rule", '1');
    ::put_text(r.option_flags, text(s, "option_flags", "NNNNNNNNNN"));
    r.company_file_in_use = letter(s, "company_file", 'Y');
    return r;
}

// Fills one slot of the parallel key arrays. The dictionary field supplies whatever the entry
// leaves out, and the entry's own name, type, width and decimals win over it.
bool add_key_path(KeySetup& setup, int path, const YAML::Node& k, const std::vector<DictField>& fields,
                  BuildContext& ctx) {
    // Checked before any array is touched, as path indexes all of them; the last valid path is
    // kKeyPaths - 1.
    if (path >= kKeyPaths) {
        ctx.fail("a key set-up holds at most 10 key paths");
        return false;
    }
    const auto field = static_cast<int>(number(k, "field"));
    // Field numbers start at 21 while the vector starts at 0: field 21 is index 0 and field 56 is
    // index 35. A number below 21 wraps to a huge index here, so the next line tests the number
    // before using the index.
    const size_t index = static_cast<size_t>(field - 21);
    const DictField* f = field >= 21 && index < fields.size() ? &fields[index] : nullptr;
    // The number is stored even if the dictionary has no such field. The name is then empty, the
    // type letter 'a', the width 10 and the decimals 0, unless the entry gives them.
    setup.key_fields[path] = static_cast<int16_t>(field);
    put_text(setup.key_names[path], sizeof setup.key_names[path], text(k, "name", f ? f->name : ""));
    const char type = letter(k, "type", f ? field_type_letter(f->type) : 'a');
    // A negative type is raised to 0, because the cast to one unsigned byte would turn -1 into
    // 255.
    setup.key_types[path] = static_cast<uint8_t>(std::max(0, field_type_of_letter(type)));
    setup.key_widths[path] = static_cast<uint8_t>(number(k, "width", f ? f->width : 10));
    setup.key_decimals[path] = static_cast<uint8_t>(number(k, "decimals", f ? f->decimals : 0));
    return true;
}

// Gathers all paths before the single put, so an entry that fails leaves no partly filled set-up
// on file.
bool write_key_setup(int handle, const char* kind, const DatabaseDirs& db, const YAML::Node& keys,
                     const YAML::Node& company_number_key, const std::vector<DictField>& fields, BuildContext& ctx) {
    // No key list means no record, and that counts as success so that the caller goes on. A
    // company number key given without a list is ignored too.
    if (!keys) return true;
    KeySetup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.length = sizeof setup;
    const KeyText key = volume_key(kind, db.name);
    std::memcpy(setup.key, key.c_str(), sizeof setup.key);
    int path = 0;
    for (const YAML::Node& k : keys)
        if (!add_key_path(setup, path++, k, fields, ctx)) return false;
    // The count covers the list alone. With three keys on paths 0 to 2 it is 3, and the company
    // number key then takes path 3 without being counted.
    setup.key_count = static_cast<int16_t>(keys.size());
    if (company_number_key && !add_key_path(setup, path, company_number_key, fields, ctx)) return false;
    return ctx.put(handle, key.c_str(), &setup, std::string("VOLUME.SYS key set-up ") + kind);
}

// The highest number at the end of a record id on file: what the counter
// has given out so far.
int32_t highest_number(const std::string& path, BuildContext& ctx) {
    int handle = 0;
    // A file that cannot be opened counts as 0, not as an error, so a database without records
    // still gets its counter.
    if (open_file(&handle, path.c_str(), kModeReadOnly) != 0) return 0;
    int32_t highest = 0;
    unsigned char record[kRecordBufferSize];
    start_read(handle, 0, "");
    // Any nonzero result ends the loop, whether at the end of the file or on a read error; the
    // highest number so far is kept.
    while (read_forward(handle, 0, record, sizeof record) == 0) {
        int32_t value = 0;
        // The ten bytes after the two-byte length are scanned and their digits joined, skipping
        // everything else: "AB00000120" gives 120. Digits within a prefix would count as well.
        for (int i = 2; i < 12; ++i)
            if (std::isdigit(record[i])) value = value * 10 + (record[i] - '0');
        if (value > highest) highest = value;
    }
    close_file(handle);
    (void)ctx;
    return highest;
}

bool write_counter(int handle, const DatabaseDirs& db, const YAML::Node& s, BuildContext& ctx) {
    CounterRecord c{};
    c.length = sizeof c;
    const KeyText key = volume_key(kCounterKind, db.name);
    std::memcpy(c.key, key.c_str(), sizeof c.key);
    const YAML::Node n = s["counter"];
    // Each counter is decided by itself, so one may be given and the other read from its file. The
    // test is for presence: an explicit 0 is stored as 0, and a given number is not compared with
    // the records.
    c.last_contact_number = n && n["contacts"] ? n["contacts"].as<int32_t>()
                                               : highest_number(BuildContext::join(db.data_dir, "P1.DAT"), ctx);
    c.last_company_number = n && n["companies"] ? n["companies"].as<int32_t>()
                                                : highest_number(BuildContext::join(db.data_dir, "P2.DAT"), ctx);
    return ctx.put(handle, key.c_str(), &c, "VOLUME.SYS counter");
}

bool write_access_list(int handle, const DatabaseDirs& db, const YAML::Node& list, BuildContext& ctx) {
    // A missing list writes no record, whereas a list that is present but empty writes one with
    // all entries zero.
    if (!list) return true;
    // Checked before the loop, which indexes the fixed array of entries by list position.
    if (list.size() > static_cast<size_t>(kAccessEntries)) {
        ctx.fail("an access list holds at most 120 users");
        return false;
    }
    AccessListRecord r;
    std::memset(&r, 0, sizeof r);
    r.length = sizeof r;
    const KeyText key = volume_key(kAccessListKind, db.name);
    std::memcpy(r.key, key.c_str(), sizeof r.key);
    for (size_t i = 0; i < list.size(); ++i) {
        put_text(r.entries[i].user_id, sizeof r.entries[i].user_id, text(list[i], "user"));
        r.entries[i].group = letter(list[i], "group", ' ');
        r.entries[i].access_level = static_cast<int16_t>(number(list[i], "level", 96));
    }
    return ctx.put(handle, key.c_str(), &r, "VOLUME.SYS access list");
}

// Writes the records of each settings entry through one VOLUME.SYS handle. Every failure inside
// the loop leaves it by break, not return, so that the handle is still closed.
void write_database_settings(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node all = description["database_settings"];
    if (!all) return;
    const int handle = ctx.open("VOLUME.SYS");
    if (handle == 0) return;
    for (const YAML::Node& s : all) {
        const DatabaseDirs* db = database_named(ctx, text(s, "database"));
        if (!db) {
            ctx.fail("database_settings: no database '" + text(s, "database") + "'");
            break;
        }
        const YAML::Node dictionary = dictionary_section(description, db->name);
        // Both dictionaries are needed: contact keys, and the company number key after them, are
        // looked up among the contact fields, company keys among the company fields.
        const std::vector<DictField> contact_fields = dictionary_fields(dictionary, true, ctx);
        const std::vector<DictField> company_fields = dictionary_fields(dictionary, false, ctx);
        const DatabaseRecord record = database_record(*db, description, s);
        const KeyText key = volume_key(kDatabaseKind, db->name);
        // The chain stops at the first writer that returns false, and the break then skips the
        // remaining databases. Optional parts that are absent return true and do not stop it.
        if (!ctx.put(handle, key.c_str(), &record, "VOLUME.SYS database record " + db->name) ||
            !write_key_setup(handle, kContactKeySetupKind, *db, s["contact_keys"], s["company_number_key"],
                             contact_fields, ctx) ||
            !write_key_setup(handle, kCompanyKeySetupKind, *db, s["company_keys"], YAML::Node(), company_fields, ctx) ||
            !write_counter(handle, *db, s, ctx) || !write_access_list(handle, *db, s["access_list"], ctx))
            break;
    }
    close_file(handle);
}

}  // namespace

void write_settings(const YAML::Node& description, BuildContext& ctx) {
    write_system_parameters(description, ctx);
    // The database settings are written only if nothing has been reported so far, including errors
    // already in ctx before this call.
    if (ctx.errors.empty()) write_database_settings(description, ctx);
}

// After the records, so that the counters default to what is on file.

}  // namespace sampledb
