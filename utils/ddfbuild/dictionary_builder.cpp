// The dictionary builder's run: the templates copied, the VOLUME.SYS walk
// and, per database, the file, field and index records of P1.DAT (from
// DDB.SYS), P2.DAT (from DCB.SYS) and P4.DAT (a fixed layout). The data
// files are found where every other program keeps them: P1.DAT, P2.DAT
// and the dictionaries in the data directory, P4.DAT in the activity one.
#include "utils/ddfbuild/dictionary_builder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/dictionary/field_dictionary.h"
#include "lib/dictionary/field_types.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"
#include "platform/commands/command_runner.h"
#include "platform/commands/internal_commands.h"
#include "platform/console/console.h"
#include "platform/dos/file_system.h"
#include "platform/video/text_screen.h"
#include "utils/ddfbuild/ddf_file_layer.h"
#include "utils/ddfbuild/ddf_records.h"

namespace {

// The command that makes one dictionary file from its template, and the name of the file it makes.
struct Template {
    const char* copy;
    const char* dictionary;
};
// The position in this table is also the slot the file is opened in, so the order must match
// DdfSlot.
constexpr Template kTemplates[kDdfSlots] = {
    {"copy file.rel  file.ddf  >NUL", "file.ddf"},
    {"copy field.rel field.ddf >NUL", "field.ddf"},
    {"copy index.rel index.ddf >NUL", "index.ddf"},
};

// One field of a layout that no dictionary describes. The offset counts from the record's first
// byte with the length word included: Record Size takes bytes 0 and 1, and Record Number starts at
// 2.
struct FixedField {
    const char* name;
    uint8_t type;
    uint16_t size;
    uint8_t decimals;
    uint16_t offset;
};
// The activity record as the dictionary shows it.
constexpr FixedField kActivityFields[] = {
    {"Record Size", kDdfInteger, 2, 0, 0},      {"Record Number", kDdfString, 10, 0, 2},
    {"Activity Date", kDdfString, 8, 0, 12},    {"Sequence", kDdfString, 1, 0, 20},
    {"Activity Code", kDdfString, 3, 0, 21},    {"Follow Up Date", kDdfString, 8, 0, 24},
    {"Follow Up Code", kDdfString, 3, 0, 32},   {"Activity Amount", kDdfFloat, 8, 2, 35},
    {"Account Rep", kDdfString, 3, 0, 43},      {"Completed On", kDdfString, 8, 0, 46},
    {"Completed By", kDdfString, 3, 0, 54},     {"Company Number", kDdfString, 10, 0, 57},
    {"Notes", kDdfNote, 4740, 0, 67},
};
// Key 0 of P4.DAT: record number, date, sequence (indexes above).
constexpr int kActivityKeyFields[] = {1, 2, 3};

// The next free ids. One object serves the whole run, so the ids go on from database to database
// and no two files or fields share one. write_field moves field_id; the describe functions move
// file_id when a file is finished.
struct Counters {
    uint16_t file_id = kFirstDdfId;
    uint16_t field_id = kFirstDdfId;
};

// A name with the file names' rule for '.', blank-padded to 20.
void ddf_name(const std::string& text, char out[kDdfNameSize]) {
    std::string s = text.substr(0, kDdfNameSize);
    s.resize(kDdfNameSize, ' ');
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.') continue;
        // A point before a blank or at the end is dropped, and any other becomes a blank. "P.O.
        // Box" first turns into "P O. Box" and then into "P O Box".
        if (i + 1 >= s.size() || s[i + 1] == ' ') {
            s.erase(i, 1);
            s.push_back(' ');
            // The erase moved the next character into this place, so it must be looked at again.
            // At i = 0 the unsigned index wraps round and the loop's increment brings it back to
            // 0.
            --i;
        } else {
            s[i] = ' ';
        }
    }
    std::memcpy(out, s.data(), kDdfNameSize);
}

// Set when the run goes on past something it could not describe: the
// dictionary files are then not whole and the run is no success.
bool g_incomplete = false;

void show(int row, int column, const char* text) { write_text_at(row, column, run_settings().data_colour, text, 0); }

// An insert refused: said on row 20, a key awaited, and the run goes on.
void insert(int slot, const void* record) {
    const int16_t st = insert_ddf_record(slot, record);
    if (st == 0) return;
    g_incomplete = true;
    // Each of the three packed records begins with a 16-bit id, so the first word tells which
    // record was refused: the field id for field.ddf, the file id for the other two.
    uint16_t first_word;
    std::memcpy(&first_word, record, sizeof first_word);
    char text[80];
    std::snprintf(text, sizeof text, "%d Error: %d Index: %d", first_word, st, slot);
    write_text_at(20, 2, run_settings().error_colour, "An error occurred while inserting: ", 0);
    write_text_at(20, 37, run_settings().error_colour, text, 0);
    tell_on_stderr((std::string("An error occurred while inserting: ") + text).c_str());
    // The message stays until a key is pressed, then rows 20 and 21 are cleared for the next one.
    get_key();
    clear_area(20, 0, 21, 79);
}

void write_file_record(const Counters& c, const char* database, const char* file, const char* dir) {
    // Value initialisation also sets the 12 closing bytes to zero; nothing below fills them.
    DdfFileRecord r{};
    r.file_id = c.file_id;
    const std::string name = ddf_file_name(database, file);
    std::memcpy(r.name, name.data(), kDdfNameSize);
    // Bounded to the 64 characters of the field, blank-padded.
    char location[kDdfLocationSize + 1];
    // The extra byte is for snprintf's terminator and is not copied. A longer path is cut at 64
    // characters.
    std::snprintf(location, sizeof location, "%-64.64s", join_path(dir, file));
    std::memcpy(r.location, location, kDdfLocationSize);
    // Takes away the field and index lines that the file before left on rows 12 and 14.
    clear_area(10, 0, 20, 79);
    write_text_at(10, 10, run_settings().prompt_colour, "Working on: ", 0);
    show(10, 22, file);
    insert(kFileDdf, &r);
}

// The name made unique within its file: a blank and 'A', 'B' ... after
// the trimmed name while field.ddf has it for the file already.
void unique_name(uint16_t file_id, char name[kDdfNameSize]) {
    // The base is kept apart from the name being tried, so the letters replace one another:
    // "Phone" becomes "Phone A", then "Phone B", not "Phone A B".
    std::string base(name, kDdfNameSize);
    base.erase(base.find_last_not_of(' ') + 1);
    // Each pass looks up the name made by the pass before, and the first one looks up the name as
    // it came. The bound is one past 'Z' so that the name ending in Z is looked up as well.
    for (char letter = 'A'; letter <= 'Z' + 1; ++letter) {
        DdfFieldNameKey key{};
        key.file_id = file_id;
        std::memcpy(key.name, name, kDdfNameSize);
        DdfFieldRecord found{};
        const int16_t st = find_ddf_record(kFieldDdf, kFieldNameKeyPath, &key, sizeof key, &found);
        if (st == recman::kKeyNotFound) return;
        // Any other status says nothing about whether the name is free. The name is kept as it is
        // and the run is marked incomplete.
        if (st != 0) {
            g_incomplete = true;
            char text[80];
            std::snprintf(text, sizeof text, "%.20s Error: %d", name, st);
            write_text_at(20, 2, run_settings().error_colour, "An error occurred while reading: ", 0);
            write_text_at(20, 35, run_settings().error_colour, text, 0);
            tell_on_stderr((std::string("An error occurred while reading: ") + text).c_str());
            get_key();
            clear_area(20, 0, 21, 79);
            return;
        }
        if (letter > 'Z') return;
        // Cutting the base to 18 characters leaves room for the blank and the letter, 20 in all.
        // Without the cut, ddf_name would drop the letter of a long name and the same name would
        // be tried again.
        ddf_name(base.substr(0, kDdfNameSize - 2) + " " + letter, name);
    }
}

void write_field(Counters& c, const char* name, uint8_t type, uint16_t size, uint8_t decimals, uint16_t offset,
                 uint16_t flags, bool rename) {
    DdfFieldRecord f{};
    // The id is used up even when the insert is refused. The callers work out segment ids by
    // counting from the first field, and a skipped id would shift them all.
    f.field_id = c.field_id++;
    f.file_id = c.file_id;
    ddf_name(name, f.name);
    // The lookup sees only what is already in field.ddf, so each field must be inserted before the
    // next is named.
    if (rename) unique_name(c.file_id, f.name);
    f.data_type = type;
    f.size = size;
    f.decimals = decimals;
    f.offset = offset;
    f.flags = flags;
    insert(kFieldDdf, &f);
}

// Segment 0 carries the flags of a key's first part, and every later segment those of a following
// part.
void write_segment(uint16_t file_id, uint16_t field_id, int key, int segment) {
    DdfIndexRecord x{file_id, field_id, static_cast<uint16_t>(key), static_cast<uint16_t>(segment),
                     segment == 0 ? kFirstSegmentFlags : kNextSegmentFlags};
    insert(kIndexDdf, &x);
}

// P1.DAT or P2.DAT from its dictionary and the contact key set-up.
void describe_from_dictionary(Counters& c, const char* database, const char* dir, const char* file,
                              const char* dictionary_file, const char* dictionary_key, const KeySetup& keys) {
    write_file_record(c, database, file, dir);
    auto dictionary = std::make_unique<DictionaryRecord>();
    int handle = 0;
    int16_t st = open_file(&handle, join_path(dir, dictionary_file), kModeReadOnly);
    check_file_error("open dictionary", handle, st);
    st = read_record(handle, dictionary_key, dictionary.get(), sizeof *dictionary);
    // These two statuses are kept away from check_file_error and handled here, so that one bad
    // field list does not keep the rest from being described.
    if (st == recman::kDataBufferTooShort || st == kDamagedRecord) {
        // A damaged field list: the file is described without its fields.
        const std::string text = std::string("The field list of ") + dictionary_file + " is damaged; " + file +
                                 " is described without its fields";
        write_text_at(20, 2, run_settings().error_colour, text.c_str(), 0);
        tell_on_stderr(text.c_str());
        g_incomplete = true;
    } else {
        check_file_error("read", handle, st);
    }
    // After a failed read the buffer may be partly filled. Zeroed, it gives a count of 0, so only
    // Record Size is written and every key is skipped below.
    if (st != 0) std::memset(dictionary.get(), 0, sizeof *dictionary);
    close_file(handle);
    show(12, 10, "Field: Record Number");
    // The id of Record Size. Dictionary entry i then has the id first_id + 1 + i, which the index
    // segments below depend on.
    const uint16_t first_id = c.field_id;
    write_field(c, "Record Size", kDdfInteger, 2, 0, 0, 0, false);
    // No more entries than the record and its buffer hold.
    int count = dictionary->field_count;
    // The entries that the record's own length has room for. The comparison comes first because a
    // length not above the head size has no entries, and the subtraction must not go below zero.
    const int stored = dictionary->length > kDictionaryHeadSize
                           ? static_cast<int>((dictionary->length - kDictionaryHeadSize) / sizeof(FieldEntry))
                           : 0;
    if (count > stored) count = stored;
    if (count > kDictionarySlots) count = kDictionarySlots;
    for (int i = 0; i < count; ++i) {
        const FieldEntry& e = dictionary->entries[i];
        char shown[24];
        std::snprintf(shown, sizeof shown, "Field: %15.15s", e.name);
        show(12, 10, shown);
        char name[24];
        std::snprintf(name, sizeof name, "%15.15s     ", e.name);
        // The three number types are described as floats of 8 bytes whatever length the entry
        // gives; the others keep their own length as strings.
        const bool number = e.type == kNumeric || e.type == kDollar || e.type == kPercent;
        const bool upper = e.type == kUpperAlpha || e.type == kUpperAllowedChars || e.type == kLogical;
        write_field(c, name, number ? kDdfFloat : kDdfString, number ? 8 : e.length, e.decimals,
                    static_cast<uint16_t>(e.offset + 2), upper ? 1 : 0, true);
    }
    int key_count = keys.key_count;
    // The count comes from a stored record, so it is held between 0 and kKeyPaths before it
    // indexes the key arrays.
    if (key_count < 0) key_count = 0;
    if (key_count > kKeyPaths) key_count = kKeyPaths;
    for (int k = 0; k < key_count; ++k) {
        char shown[24];
        std::snprintf(shown, sizeof shown, "Index: %15.15s", keys.key_names[k]);
        show(14, 10, shown);
        // The key set-up numbers its fields from kFirstStoredField, so the difference is the
        // zero-based entry in this dictionary.
        const int n = keys.key_fields[k] - kFirstStoredField;
        if (n < 0 || n >= count) continue;   // a key on no field of this dictionary
        // With first_id 100 and n = 3 the segment names field 104.
        write_segment(c.file_id, static_cast<uint16_t>(first_id + 1 + n), k, 0);
        // Every key but key 0 gets a second segment on the dictionary's first entry, whose id is
        // first_id + 1.
        if (k != 0) write_segment(c.file_id, static_cast<uint16_t>(first_id + 1), k, 1);
    }
    // Moved on last, since the file, field and index records above must all carry the same file
    // id.
    ++c.file_id;
}

// Like describe_from_dictionary, but from the fixed table, so it opens no dictionary. The names in
// the table differ from one another and need no lookup.
void describe_activities(Counters& c, const char* database, const char* dir) {
    write_file_record(c, database, "P4.DAT", dir);
    const uint16_t first_id = c.field_id;
    for (const FixedField& f : kActivityFields) {
        char shown[24];
        std::snprintf(shown, sizeof shown, "Field: %15.15s", f.name);
        show(12, 10, shown);
        write_field(c, f.name, f.type, f.size, f.decimals, f.offset, 0, false);
    }
    int segment = 0;
    // The indexes 1, 2 and 3 become segments 0, 1 and 2 of key 0. With first_id 200 they name
    // fields 201, 202 and 203. A field added to the table ahead of them would need the indexes
    // changed.
    for (int index : kActivityKeyFields) write_segment(c.file_id, static_cast<uint16_t>(first_id + index), 0, segment++);
    ++c.file_id;
}

std::string trimmed(const char* field, size_t width) {
    // The field may fill its width without a terminator, so the length is bounded. An all-blank
    // field gives an empty string.
    std::string s(field, strnlen(field, width));
    return s.erase(s.find_last_not_of(' ') + 1);
}

void describe_database(Counters& c, int volume, const DatabaseRecord& db) {
    const std::string data = trimmed(db.data_dir, sizeof db.data_dir);
    const std::string activity = trimmed(db.activity_dir, sizeof db.activity_dir);
    // A database without P1.DAT is passed over before any record is written or any id is used.
    if (!dos::path_exists(join_path(data.c_str(), "P1.DAT"))) return;
    // The key starts with the two characters of the record kind, and the name follows them.
    const std::string name = trimmed(db.key + 2, kDatabaseNameSize);
    char line[48];
    std::snprintf(line, sizeof line, "%10.10s %30.30s", db.key + 2, db.title);
    write_text_at(8, 10, run_settings().prompt_colour, "Working on Database: ", 0);
    show(8, 31, line);
    // One key set-up, read under the database's name, serves both P1.DAT and P2.DAT.
    KeySetup keys{};
    const KeyText key = volume_key(kContactKeySetupKind, std::string_view(db.key + 2, kDatabaseNameSize));
    check_file_error("read", volume, read_record(volume, key.c_str(), &keys, sizeof keys));
    describe_from_dictionary(c, name.c_str(), data.c_str(), "P1.DAT", kContactDictionaryFile, kContactDictionaryKey,
                             keys);
    if (db.company_file_in_use == 'Y')
        describe_from_dictionary(c, name.c_str(), data.c_str(), "P2.DAT", kCompanyDictionaryFile,
                                 kCompanyDictionaryKey, keys);
    describe_activities(c, name.c_str(), activity.c_str());
}

// The templates copied and opened; false (said why) when one fails.
bool fresh_dictionary_files() {
    // All three old files go before the first copy, so a run that fails halfway leaves no old
    // dictionary file beside new ones.
    for (int slot = 0; slot < kDdfSlots; ++slot) remove_ddf_file(kTemplates[slot].dictionary);
    for (int slot = 0; slot < kDdfSlots; ++slot) {
        const dos::RunOutcome copied = dos::run_command(kTemplates[slot].copy);
        // The tests run in this order: the file is opened only when the copy reported success and
        // the file is there. The loop index gives the slot that the inserts use later.
        if (copied.exit_code != 0 || !dos::path_exists(kTemplates[slot].dictionary) ||
            open_ddf_file(kTemplates[slot].dictionary, slot) != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "The dictionary file %s cannot be made from its template",
                          kTemplates[slot].dictionary);
            write_text_at(20, 2, run_settings().error_colour, text, 0);
            tell_on_stderr(text);
            // Slots opened before the failure are still open here; ddfbuild_main closes them.
            return false;
        }
    }
    return true;
}

// The dictionary files are opened through position blocks of their own and not with open_file, so
// they are closed slot by slot before the file table is reset.
void close_everything() {
    for (int slot = 0; slot < kDdfSlots; ++slot) close_ddf_file(slot);
    close_all_and_reset();
}

}  // namespace

std::string ddf_file_name(const char* database_name, const char* file_name) {
    std::string db = database_name;
    db.erase(db.find_last_not_of(' ') + 1);
    char name[kDdfNameSize];
    // SALES and P1.DAT give "SALES_P1 DAT", padded with blanks to 20. The result has no terminator
    // until the string is built with its explicit size.
    ddf_name(db + "_" + file_name, name);
    return std::string(name, kDdfNameSize);
}

int ddfbuild_main(const ProgramStart& start) {
    RunSettings& rs = run_settings();
    start_program(start);
    // The colours are changed only where colour display memory is present; otherwise the settings
    // stay as start_program left them. The attribute 16 is background 1 in the high four bits.
    if (display_memory(kColourSegment) != nullptr) {
        rs.frame_colour = rs.prompt_colour = rs.data_colour = 15;
        rs.error_colour = 14;
        rs.background_colour = 1;
        rs.clear_attribute = 16;
    }
    clear_screen();
    check_file_error("finit", 0, init_file_table(1));
    int volume = 0;
    const int16_t opened = open_file(&volume, "VOLUME.SYS", kModeReadOnly);
    // A status of kAlreadyOpen is accepted like success, and the walk uses the handle in the same
    // way.
    if (opened != 0 && opened != kAlreadyOpen) {
        close_all_and_reset();
        tell_on_stderr("VOLUME.SYS cannot be opened");
        return kExitDdfNoVolume;
    }
    if (!fresh_dictionary_files()) {
        close_everything();
        return kExitDdfNoTemplate;
    }
    Counters counters;
    auto db = std::make_unique<DatabaseRecord>();
    // Positions the walk at the first database record. It ends at a status other than 0 or at the
    // first key of another kind.
    check_file_error("start", volume, start_read(volume, 0, kDatabaseKind));
    for (;;) {
        std::memset(db.get(), 0, sizeof *db);
        if (check_file_error("read forward", volume, read_forward(volume, 0, db.get(), sizeof *db)) != 0) break;
        if (std::memcmp(db->key, kDatabaseKind, 2) != 0) break;
        describe_database(counters, volume, *db);
    }
    close_everything();
    set_cursor(0, 0, 0);
    dos::clear_terminal();
    // g_incomplete collects every refused insert, failed lookup and damaged field list of the run,
    // so it is read only after the last database.
    return g_incomplete ? kExitDdfIncomplete : kExitDdfDone;
}
