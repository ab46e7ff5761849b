// Reading an existing database directory back: its databases from
// VOLUME.SYS, its stored dictionaries, and the field-number listing that
// people who write layouts and letters work from.
#include "tools/sampledb/existing.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "desk/field_picker.h"
#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "lib/records/record_text.h"
#include "lib/settings/settings_records.h"
#include "platform/dos/path_mapping.h"
#include "tools/sampledb/sampledb.h"

namespace sampledb {
namespace {

// The scan stops at the field's width, so a field filled to its last byte with no zero after it is
// still read within its bounds.
std::string trimmed(const char* text, size_t width) { return std::string(field_text(text, strnlen(text, width))); }

// Looks up the field's own definition record in the same dictionary file. Gives 0 for a field
// without a readable definition, one that is not coded, or one whose prefix starts with a blank;
// callers take 0 as "no code table".
char code_table_of(int handle, const FieldEntry& e) {
    std::string key = "F" + trimmed(e.name, sizeof e.name);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The key is blank-padded to 16 characters: a field named Region is looked up as FREGION and
    // nine blanks.
    key.resize(16, ' ');
    FieldDefinition d{};
    if (read_record(handle, key.c_str(), &d, sizeof d) != 0 || d.coded != 'F') return 0;
    return d.code_prefix[0] == ' ' ? 0 : d.code_prefix[0];
}

// What the system fields 1 to 20 hold, as the reports and letters print them.
const char* const kSystemFields[] = {
    nullptr,
    "Today's date",
    "Page number",
    "Record count (in a total: the records counted)",
};

// Appends one dictionary's listing to out. A database without this dictionary adds nothing and
// raises no error; a failed read leaves its reason in ctx.
void list_dictionary(const DatabaseDirs& db, bool contact, std::string& out, BuildContext& ctx) {
    auto dictionary = std::make_unique<FieldDictionary>();
    std::vector<char> tables;
    if (read_stored_dictionary(db, contact, *dictionary, ctx, &tables) != Stored::kRead) return;
    // field_count is one past the last stored field: with 25, the stored fields are 21 to 24, and
    // the closing line gives T1 to T9 the numbers 26 to 34.
    const int count = dictionary->field_count;
    char line[160];
    std::snprintf(line, sizeof line, "%s %s (%s, fields 21 to %d)\n", db.name.c_str(),
                  contact ? "contacts" : "companies", contact ? kContactDictionaryFile : kCompanyDictionaryFile,
                  count - 1);
    out += line;
    out += "  field  name             type                length  code table\n";
    // The name table has a null in place 0, so n serves as both field number and index, and the
    // loop must start at 1.
    for (int n = 1; n <= 3; ++n) {
        std::snprintf(line, sizeof line, "  %5d  %s\n", n, kSystemFields[n]);
        out += line;
    }
    out += "   4-11  Address lines 1 to 8 (37 characters each)\n";
    if (!contact) out += "  12-20  (no value in company reports)\n";
    // A contact listing starts with the activity fields, below 21; a company listing has covered
    // those numbers with the single line above and starts at the stored fields.
    for (int n = contact ? kFirstActivityField : kFirstStoredField; n < count; ++n) {
        const FieldEntry& e = dictionary->entries[n];
        const char* type = picker_type_name(e.type);
        std::snprintf(line, sizeof line, "  %5d  %-15.15s  %-18s  %6d", n, trimmed(e.name, sizeof e.name).c_str(),
                      type ? type : "?", static_cast<int>(e.length));
        std::string text = line;
        // Decimals follow the length directly, so length 8 with 2 decimals shows as 8.2. Without
        // decimals two blanks take their place, which keeps the code table column aligned.
        if (e.decimals != 0) text += "." + std::to_string(e.decimals);
        if (static_cast<size_t>(n) < tables.size() && tables[static_cast<size_t>(n)] != 0)
            text += std::string(e.decimals != 0 ? "" : "  ") + "  " + tables[static_cast<size_t>(n)];
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    std::snprintf(line, sizeof line, "  %d-%d  Calculated fields T1 to T9 of a report\n\n", count + 1, count + 9);
    out += line;
}

}  // namespace

bool read_existing_databases(BuildContext& ctx) {
    int volume = 0;
    if (open_file(&volume, "VOLUME.SYS", kModeReadOnly) != 0) {
        ctx.fail("no VOLUME.SYS in " + ctx.root + ": not a database directory");
        return false;
    }
    // Database records are read in key order from the first key of their kind. The first two key
    // bytes are the kind and the name follows, so the first record of another kind ends the loop.
    start_read(volume, 0, kDatabaseKind);
    auto record = std::make_unique<DatabaseRecord>();
    while (read_forward(volume, 0, record.get(), sizeof *record) == 0) {
        if (std::memcmp(record->key, kDatabaseKind, 2) != 0) break;
        DatabaseDirs db;
        db.name = trimmed(record->key + 2, sizeof record->key - 2);
        db.data_dir = trimmed(record->data_dir, sizeof record->data_dir);
        db.activity_dir = trimmed(record->activity_dir, sizeof record->activity_dir);
        db.definitions_dir = trimmed(record->definitions_dir, sizeof record->definitions_dir);
        ctx.databases.push_back(db);
        // The buffer is cleared before each further read, so a shorter record cannot keep the tail
        // of the one before it.
        std::memset(record.get(), 0, sizeof *record);
    }
    close_file(volume);
    if (ctx.databases.empty()) ctx.fail("VOLUME.SYS of " + ctx.root + " names no database");
    return !ctx.databases.empty();
}

Stored read_stored_dictionary(const DatabaseDirs& db, bool contact, FieldDictionary& out, BuildContext& ctx,
                              std::vector<char>* tables) {
    const std::string path = BuildContext::join(db.data_dir, contact ? kContactDictionaryFile : kCompanyDictionaryFile);
    std::memset(&out, 0, sizeof out);
    // Tested before opening, so that a missing file counts as kNone and not as a failed open. The
    // path is in DOS form and has to be mapped before the filesystem call.
    if (!std::filesystem::exists(dos::to_linux_path(path))) return Stored::kNone;
    int handle = 0;
    const int16_t opened = open_file(&handle, path.c_str(), kModeReadOnly);
    // A file that is open already is read through the handle received, and is left open at the
    // end; only a handle this call opened itself is closed.
    if (opened != 0 && opened != kAlreadyOpen) {
        ctx.fail("cannot open " + path + ": status " + std::to_string(opened));
        return Stored::kFailed;
    }
    const char* key = contact ? kContactDictionaryKey : kCompanyDictionaryKey;
    int16_t st = read_record(handle, key, &out, sizeof out);
    // Must come before the loop below and before the callers' loops, which all use a field number
    // as the index into entries.
    if (st == 0) st = arrange_field_dictionary(out, contact);
    if (st == 0 && tables != nullptr) {
        // One slot for each number below field_count, so a field number indexes it directly; slots
        // below the first stored field stay 0. The letters come from the same file, so this has to
        // happen before it is closed.
        tables->assign(out.field_count, 0);
        for (int n = kFirstStoredField; n < out.field_count; ++n)
            (*tables)[static_cast<size_t>(n)] = code_table_of(handle, out.entries[n]);
    }
    if (opened == 0) close_file(handle);
    // The file is there but holds no field list under this key. That is reported like a missing
    // file, without an error.
    if (st == recman::kKeyNotFound) return Stored::kNone;
    if (st != 0) {
        ctx.fail("cannot read the field list of " + path + ": status " + std::to_string(st));
        return Stored::kFailed;
    }
    return Stored::kRead;
}

// An empty result can mean either no dictionary or a failed read; only ctx.errors tells the two
// apart.
std::vector<DictField> stored_fields(const DatabaseDirs& db, bool contact, BuildContext& ctx) {
    auto dictionary = std::make_unique<FieldDictionary>();
    std::vector<DictField> fields;
    if (read_stored_dictionary(db, contact, *dictionary, ctx) != Stored::kRead) return fields;
    for (int n = kFirstStoredField; n < dictionary->field_count; ++n) {
        const FieldEntry& e = dictionary->entries[n];
        DictField f;
        f.name = trimmed(e.name, sizeof e.name);
        f.type = e.type;
        f.length = e.length;
        f.decimals = e.decimals;
        // The stored offset counts from the byte after the two-byte length word, while DictField
        // counts from the start of the record: stored offset 0 becomes 2.
        f.at = static_cast<uint16_t>(e.offset + 2);
        f.width = e.length;
        fields.push_back(f);
    }
    return fields;
}

bool existing_directory(const std::string& dir, BuildContext& ctx, std::vector<std::string>* errors) {
    std::error_code ec;
    // With the error code given, a path that cannot be examined comes back as "not a directory"
    // instead of throwing.
    if (!std::filesystem::is_directory(dir, ec)) {
        errors->push_back("no database directory " + dir);
        return false;
    }
    // Made absolute while the caller's working directory still applies; list_fields changes
    // directory only afterwards, and a relative root would then point elsewhere.
    ctx.root = std::filesystem::absolute(dir).string();
    return true;
}

// Whatever was listed before an error stays in *listing, so the caller can have both text and
// errors.
int list_fields(const std::string& dir, std::string* listing, std::vector<std::string>* errors) {
    BuildContext ctx;
    if (!existing_directory(dir, ctx, errors)) return 1;
    {
        // VOLUME.SYS is opened by its bare name, so the directory change must come before the
        // databases are read. The file table is set up before the first open, and the files are
        // closed while this directory still applies.
        CurrentDirectory here(dir);
        init_file_table();
        if (read_existing_databases(ctx))
            for (const DatabaseDirs& db : ctx.databases) {
                list_dictionary(db, true, *listing, ctx);
                if (ctx.errors.empty()) list_dictionary(db, false, *listing, ctx);
            }
        close_all_files();
    }
    return ctx.handed_on(errors);
}

}  // namespace sampledb
