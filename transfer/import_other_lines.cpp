// The lines of an import file besides its record lines: field
// descriptions (the table code lines are tied by), code lines written to
// P3.DAT, activity lines with their comments written to P4.DAT without
// doubling an activity already there, and the contact's activity summary.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/display_formats.h"
#include "lib/dictionary/field_types.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/recman/recman.h"
#include "transfer/import_run.h"

namespace {

// Handles the lines that stand around an import's records. import_line_kind tells a line's kind by
// its tag, and the readers take its values, comma-delimited or by position, into the shared
// ImportRun. Descriptions must come before the code lines, because the first code line with a key
// ties those read so far to the dictionary. An activity waits in run.activity while its comments
// are appended; write_import_activity then stores it under the contact's lock and updates the
// summary in run.record. So run.record must hold the contact before its activity is read.
constexpr size_t kMaxDescriptions = 200;
constexpr size_t kDateSize = 8;

bool descriptions_shown = false;
bool codes_shown = false;

// The flags live as long as the program, so a second import in the same process does not show the
// messages again. The 40 blanks clear what stood there before.
void show_once(bool& shown, int message) {
    if (shown) return;
    shown = true;
    write_text_at(12, 10, run_settings().data_colour, std::string(40, ' ').c_str(), 0);
    show_message_at(12, 10, run_settings().prompt_colour, message);
}

// Ties each entry with a code letter to the coded field of this database
// that stands in its column (its start).
void resolve_descriptions(ImportRun& run) {
    // Set before the file is opened, so a dictionary that does not open is not tried again for
    // each code line.
    run.descriptions_resolved = true;
    const char* dictionary_file = run.company ? kCompanyDictionaryFile : kContactDictionaryFile;
    int ddb = 0;
    const std::string path = join_path(run_settings().data_dir, dictionary_file);
    if (open_file(&ddb, path.c_str(), kModeReadOnly) != 0) return;
    for (size_t i = 0; i < run.descriptions.size(); ++i) {
        ImportDescription& d = run.descriptions[i];
        if (static_cast<unsigned char>(d.code_letter) <= ' ') continue;
        const int last = std::min<int>(run.dictionary->field_count, kDictionarySlots);
        for (int f = kFirstStoredField; f < last; ++f) {
            // The fixed format matches by start position, the delimited one by column counted from
            // 1: the third description (i = 2) belongs to the field whose column is 3. The actions
            // differ too: a fixed field must be marked 'Y', a delimited one just not 'N'.
            const bool here = run.fixed ? run.fff.start[f] == d.start && run.fff.action[f] == 'Y'
                                        : run.acd.column[f] == i + 1 && run.acd.action[f] != 'N';
            if (!here) continue;
            char key[kDictionaryKeyLength + 1] = {};
            std::string name(field_text(run.dictionary->entries[f].name));
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The dictionary is read by "F" and the name in capitals, blank-padded to 15.
            std::snprintf(key, sizeof key, "F%-15.15s", name.c_str());
            FieldDefinition def{};
            // A field missing from the dictionary file ends the search, and the entry gets no
            // table here.
            if (read_record(ddb, key, &def, sizeof def) != 0) break;
            // Only a field whose codes are kept in P3 gives the entry its table. For another field
            // the search goes on, since more than one may take the same column.
            if (def.coded == 'F' && std::strncmp(def.code_file, "P3.", 3) == 0) {
                d.table = def.code_prefix[0];
                d.dictionary_length = run.dictionary->entries[f].length;
                break;
            }
        }
    }
    close_file(ddb);
}

int number_of(const std::string& s) { return std::atoi(s.c_str()); }

const ImportDescription* entry_for(const ImportRun& run, char letter) {
    // When two descriptions carry the same letter, the first one counts.
    for (const ImportDescription& d : run.descriptions)
        if (d.code_letter == letter) return &d;
    return nullptr;
}

// Writes one code record: key text and description (name: the rep's
// name column, for table '2').
void write_code(ImportRun& run, const std::string& key_text, const std::string& description, const std::string& name) {
    // An empty key has no first character to choose a table by.
    if (key_text.empty()) return;
    if (!run.descriptions_resolved) resolve_descriptions(run);
    const char first = key_text[0];
    // In a contact import the letters 7, 8 and 9 name their table directly and need no
    // description. The other letters belong to the exporting database and are translated through
    // the descriptions.
    const bool fixed_table = !run.company && (first == '7' || first == '8' || first == '9');
    const ImportDescription* d = entry_for(run, first);
    // A code whose letter is tied to no coded field here is passed over without a message.
    if (!fixed_table && (d == nullptr || static_cast<unsigned char>(d->table) <= ' ')) return;
    const char table = fixed_table ? first : d->table;
    unsigned char work[kCodeRecordSize] = {};
    std::string key;
    if (fixed_table) {
        key = std::string(trim_right(key_text)).substr(0, first == '8' ? 7 : 10);
    } else {
        // The table replaces the letter and the rest is padded or cut to the field's length. With
        // table '4' and a field of 3, "BNY" becomes "4NY" and one blank, the width at which the
        // field's own value is looked up.
        key = std::string(1, table) + key_text.substr(1);
        key.resize(static_cast<size_t>(d->dictionary_length) + 1, ' ');
        key.resize(std::min<size_t>(key.size(), kCodeKeyLength), ' ');
    }
    // The stored length depends on table and format: table '5' gets 256 in a delimited contact
    // import but 32 in a fixed one. A company import then sets the length anew by table alone,
    // whatever the format.
    uint16_t length = 32;
    if (table == '5' && !run.fixed) length = 256;
    else if (table == '2' || (!run.company && first == '7')) length = 330;
    if (run.company) length = table == '2' ? 330 : table == '5' ? 256 : 32;
    char key_text_z[kCodeKeyLength + 1] = {};
    std::memcpy(key_text_z, key.data(), std::min(key.size(), kCodeKeyLength));
    // An account rep keeps its dialling and address columns.
    const bool rep = table == '2';
    // The stored rep must be read before length, key, description and name are put in, or the read
    // would overwrite them. The other tables are written from a blank text area.
    if (rep) read_record(run.codes, key_text_z, work, sizeof work);
    std::memcpy(work, &length, sizeof length);
    // The key area is cleared first, so a key shorter than the area is followed by zero bytes, not
    // by remains of the record read.
    std::memset(work + 2, 0, kCodeKeyLength);
    std::memcpy(work + 2, key_text_z, std::strlen(key_text_z));
    auto* record = reinterpret_cast<CodeRecord*>(work);
    if (rep) {
        put_text(record->description, sizeof record->description, description);
        put_text(reinterpret_cast<RepRecord*>(work)->name, name);
    } else {
        std::memset(work + 12, ' ', kCodeRecordSize - 12);
        std::memcpy(work + 12, description.data(), std::min<size_t>(description.size(), kCodeRecordSize - 12));
    }
    const int16_t st = write_record(run.codes, key_text_z, work, sizeof work);
    // A delimited import shows the failed code and goes on after a key; a fixed one hands the
    // status to check_file_error.
    if (st != 0 && !run.fixed) {
        char line[80];
        std::snprintf(line, sizeof line, "Write Error: %d <%s> %20.20s", st, key_text_z, description.c_str());
        write_text_at(20, 2, run_settings().error_colour, line, 0);
        show_message_box(kMsgPressAnyKey);
    } else if (st != 0) {
        check_file_error("write", run.codes, st);
    }
}

// Starts an activity for the contact in run.record. The length set here is where
// add_import_comment puts the first note line, right behind the fixed part.
void clear_activity(ImportRun& run) {
    std::memset(&run.activity, 0, sizeof run.activity);
    std::memcpy(run.activity.record_number, run.record + kRecordNumberOffset, kRecordIdSize);
    run.activity.length = kActivityFixedLength;
}

// Formatted in a buffer of its own because the fields have no room for the closing zero byte,
// which would fall on the field behind.
void put_three(char* at, const std::string& v) {
    char text[4];
    std::snprintf(text, sizeof text, "%-3.3s", v.c_str());
    std::memcpy(at, text, 3);
}

double number_value(const std::string& v) {
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", v.c_str());
    keep_number_chars(text);
    return std::strtod(text, nullptr);
}

// Zero bytes become blanks as well.
void blank_controls(unsigned char* at, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (at[i] < ' ') at[i] = ' ';
}

bool dated(const char* d) { return !field_is_blank(d, kDateSize); }

// The follow-up rule of the import: whether the activity's follow-up
// becomes the contact's next one.
bool takes_follow_up(int rule, const ActivityRecord& a, const ContactRecord& c, const char* today) {
    // A blank date becomes an empty string, which sorts before every date, and YYYYMMDD texts sort
    // by time. The comparisons below rest on both.
    const std::string f(a.follow_up_date, kDateSize);
    const std::string n = dated(c.next_follow_up) ? std::string(c.next_follow_up, kDateSize) : std::string();
    const std::string fk = dated(a.follow_up_date) ? f : std::string();
    switch (rule) {
    // The later date wins and an equal one is taken too, so the code of the newer line replaces
    // the old one.
    case 2: return fk >= n;
    // The earlier date wins, and a contact without a next follow-up takes whatever the activity
    // has, even a blank.
    case 4: return (!fk.empty() && fk < n) || n.empty();
    // Only an activity dated today counts, whatever the contact's present date is.
    case 5: return std::memcmp(a.activity_date, today, kDateSize) == 0 && !fk.empty();
    // Unlike rule 4, a contact without a next follow-up gets none, as no text sorts before the
    // empty one.
    case 8: return !fk.empty() && fk < n;
    // Strictly later: an equal date leaves the contact's code alone, and a blank one does not win.
    default: return fk > n;
    }
}

}  // namespace

LineKind import_line_kind(const ImportRun& run, const std::string& tag) {
    static constexpr LineKind kinds[] = {LineKind::kDescription, LineKind::kCode,    LineKind::kRecord,
                                         LineKind::kActivity,    LineKind::kComment, LineKind::kEnd};
    for (int i = 0; i < 6; ++i) {
        // A tag left empty in the definition is skipped, or it would match lines whose tag is
        // empty.
        if (run.tags[i].empty() || run.tags[i] != tag) continue;
        // Companies have no activities, so these lines end up as unknown.
        if (run.company && (kinds[i] == LineKind::kActivity || kinds[i] == LineKind::kComment)) break;
        return kinds[i];
    }
    // Tested after the definition's own tags, so a "7" defined there keeps its meaning.
    if (!run.fixed && !run.company && tag == "7") return LineKind::kExportCompany;
    return LineKind::kUnknown;
}

void read_import_description(ImportRun& run, const std::vector<std::string>& f) {
    show_once(descriptions_shown, kMsgImportDescriptions);
    // Descriptions past the 200th are dropped, so code lines that need them find no entry.
    if (run.descriptions.size() >= kMaxDescriptions) return;
    // The entry is added even when the line has no fields, because its place in the list is the
    // column number that resolve_descriptions matches. The fourth field is not used.
    ImportDescription d;
    if (!f.empty()) d.name = f[0].substr(0, 15);
    if (f.size() > 1 && !f[1].empty()) d.type = f[1][0];
    if (f.size() > 2) d.length = number_of(f[2]);
    if (f.size() > 4 && !f[4].empty()) d.code_letter = f[4][0];
    run.descriptions.push_back(d);
}

void read_fixed_import_description(ImportRun& run, std::string_view t) {
    show_once(descriptions_shown, kMsgImportDescriptions);
    if (run.descriptions.size() >= kMaxDescriptions) return;
    const std::string text(t);
    ImportDescription d;
    d.name = std::string(trim_right(fixed_value(text, 1, 15)));
    const std::string type = fixed_value(text, 16, 1);
    if (!type.empty()) d.type = type[0];
    d.length = number_of(fixed_value(text, 17, 2));
    const std::string letter = fixed_value(text, 20, 1);
    if (!letter.empty()) d.code_letter = letter[0];
    // The line does not give the start, so it is summed from the lengths before: with fixed_start
    // at 1, fields of 20 and 5 put the third at 26. A length that is no number counts as 0.
    d.start = run.fixed_start;
    run.fixed_start += d.length;
    run.descriptions.push_back(d);
}

void write_import_code_line(ImportRun& run, const std::vector<std::string>& f) {
    show_once(codes_shown, kMsgImportCodes);
    if (f.empty()) return;
    // The description is the last field, however many stand between. With the key alone it is
    // empty. Reps get the same text as description and name.
    const std::string description = f.size() > 1 ? f.back() : std::string();
    write_code(run, f[0], description, description);
}

void write_fixed_import_code_line(ImportRun& run, std::string_view t) {
    show_once(codes_shown, kMsgImportCodes);
    const std::string text(t);
    const std::string key = std::string(trim_right(fixed_value(text, 1, 10)));
    // Both texts start at position 11; the name is read ten characters wider, for the rep's name
    // column.
    write_code(run, key, fixed_value(text, 11, 20), fixed_value(text, 11, 30));
}

void read_import_activity(ImportRun& run, const std::vector<std::string>& f) {
    clear_activity(run);
    // A short line reads as if its missing fields were empty.
    auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    ActivityRecord& a = run.activity;
    std::memcpy(a.activity_date, activity_line_date(at(0)).data(), kDateSize);
    put_three(a.activity_code, at(1));
    std::string follow = at(2);
    // Unquoted fields keep leading blanks, so an unfilled date "  /  /" arrives with six
    // characters and would be read as MMDDYY. Emptied, it gives a blank date.
    if (follow.size() > 2 && follow.compare(0, 2, "  ") == 0) follow.clear();
    std::memcpy(a.follow_up_date, activity_line_date(follow).data(), kDateSize);
    put_three(a.follow_up_code, at(3));
    a.amount = number_value(at(4));
    // An empty rep stays at the zero bytes of clear_activity, where put_three would store three
    // blanks. Completed_by is treated alike.
    if (!at(5).empty()) put_three(a.account_rep, at(5));
    std::memcpy(a.completed_on, activity_line_date(at(6)).data(), kDateSize);
    if (!at(7).empty()) put_three(a.completed_by, at(7));
    run.activity_pending = true;
}

void read_fixed_import_activity(ImportRun& run, std::string_view t) {
    clear_activity(run);
    const std::string text(t);
    ActivityRecord& a = run.activity;
    // `from` counts from 0, so 11 means positions 12 to 19. MMDDYYYY is turned to YYYYMMDD, and a
    // line that ends within the date gives eight blanks.
    auto date = [&](size_t from) {
        const std::string d = fixed_value(text, from + 1, 8);
        return d.size() == 8 ? d.substr(4, 4) + d.substr(0, 4) : std::string(8, ' ');
    };
    std::memcpy(a.activity_date, date(0).data(), kDateSize);
    put_three(a.activity_code, fixed_value(text, 9, 3));
    std::memcpy(a.follow_up_date, date(11).data(), kDateSize);
    put_three(a.follow_up_code, fixed_value(text, 20, 3));
    a.amount = number_value(fixed_value(text, 23, 16));
    put_three(a.account_rep, fixed_value(text, 39, 3));
    std::memcpy(a.completed_on, date(41).data(), kDateSize);
    put_three(a.completed_by, fixed_value(text, 50, 3));
    run.activity_pending = true;
}

bool add_import_comment(ImportRun& run, std::string_view text) {
    // False tells the caller that the comment follows no activity.
    if (!run.activity_pending) return false;
    std::string line(text.substr(0, kNoteLineWidth));
    const size_t at = run.activity.length;
    // A note line that does not fit with its closing zero byte is left out whole, yet the result
    // is true because the comment did belong to an activity.
    if (at + line.size() + 1 > sizeof run.activity) return true;
    auto* bytes = reinterpret_cast<unsigned char*>(&run.activity);
    std::memcpy(bytes + at, line.data(), line.size());
    bytes[at + line.size()] = 0;
    // The length moves behind the zero byte, where the next comment is added.
    run.activity.length = static_cast<uint16_t>(at + line.size() + 1);
    return true;
}

bool write_import_activity(ImportRun& run) {
    if (!run.activity_pending) return true;
    // Cleared before anything can fail, so an activity is tried once and a second call does
    // nothing.
    run.activity_pending = false;
    ActivityRecord& a = run.activity;
    auto* contact = reinterpret_cast<ContactRecord*>(run.record);
    // The contact's company, as every activity writer stores it.
    std::memcpy(a.company_number, contact->company_number, kRecordIdSize);
    const FileControlBlock* b = file_block(run.activities);
    // The limits come from the open file's control block; the constants stand in when there is no
    // block or it gives no maximum.
    const uint16_t fixed = b != nullptr ? b->fixed_record_length : kActivityFixedLength;
    const uint16_t most = b != nullptr && b->max_record_length != 0 ? b->max_record_length : kActivityMaxLength;
    // Until here the length was the place for the next comment; now it becomes the stored record's
    // length.
    a.length = activity_length(stored_notes_size(a), fixed, most);
    // The stored records get the same blanking of these 14 bytes in the loop below, so both sides
    // are prepared alike.
    blank_controls(reinterpret_cast<unsigned char*>(&a) + 21, 14);
    // The same activity (code and first note line) imported again takes
    // its own place; another of that date the next sequence.
    std::unique_ptr<ActivityRecord> stored(new (std::nothrow) ActivityRecord());
    if (!stored) {
        show_message_box(kMsgNoMemory);
        return true;
    }
    // Under the contact's lock, as every activity writer: a contact that
    // another station holds gets none; its lines go to the reject file.
    char contact_key[kRecordIdSize + 1] = {};
    std::memcpy(contact_key, a.record_number, kRecordIdSize);
    int passed = 0;
    // The caller learns from false that the activity was not written. Its raw lines move to
    // loose_rejects, and `held` counts the case.
    if (check_file_error("lock", run.data, take_record_lock(run.data, contact_key, &passed)) != 0) {
        ++run.held;
        run.loose_rejects += run.activity_text;
        run.activity_text.clear();
        return false;
    }
    run.activity_text.clear();
    char key[kActivityKeyLength + 1] = {};
    // Number and date are copied in one go, which relies on the date lying directly behind the
    // number in the record.
    std::memcpy(key, a.record_number, kRecordIdSize + kDateSize);
    uint8_t sequence = 0;
    int16_t st = start_read(run.activities, 0, key);
    // A missing exact key is the normal case, as the key has no sequence yet; reading goes on from
    // that place.
    if (st == 0 || st == recman::kKeyNotFound) {
        while (read_forward(run.activities, 0, stored.get(), sizeof *stored) == 0) {
            // The first record of another contact or date ends the search.
            if (std::memcmp(stored->record_number, a.record_number, kRecordIdSize + kDateSize) != 0) break;
            blank_controls(reinterpret_cast<unsigned char*>(stored.get()) + 21, 14);
            // With 0, 1 and 2 stored, a match at 1 stops the loop with sequence 1 and that record
            // is replaced. Without a match the last pass leaves 3, and with nothing stored it
            // stays 0.
            sequence = stored->sequence;
            if (strncasecmp(stored->activity_code, a.activity_code, 3) == 0 &&
                note_line(*stored, 0) == note_line(a, 0))
                break;
            sequence = static_cast<uint8_t>(stored->sequence + 1);
        }
    }
    a.sequence = sequence;
    const KeyText k = activity_key(a);
    check_file_error("write", run.activities, write_record(run.activities, k.c_str(), &a, sizeof a));
    // The lock is held from the search to the write, so that no other station can take the same
    // sequence in between.
    check_file_error("unlock", run.data, unlock_name(run.data, contact_key));
    // The summary in the contact buffer, stored with the contact.
    if (!dated(contact->first_activity_date) ||
        std::memcmp(contact->first_activity_date, a.activity_date, kDateSize) > 0)
        std::memcpy(contact->first_activity_date, a.activity_date, kDateSize);
    // An equal date counts as later here, so of several activities on one day the last one
    // imported gives the code.
    if (!dated(contact->last_activity_date) ||
        std::memcmp(contact->last_activity_date, a.activity_date, kDateSize) <= 0) {
        std::memcpy(contact->last_activity_date, a.activity_date, kDateSize);
        std::memcpy(contact->last_activity_code, a.activity_code, 3);
    }
    // A completed activity has no follow-up left to do, so the contact's next one stays.
    if (dated(a.completed_on)) return true;
    if (takes_follow_up(run_settings().follow_up_rule, a, *contact, run.today)) {
        std::memcpy(contact->next_follow_up, a.follow_up_date, kDateSize);
        // The follow-up code is stored in the three bytes right behind the date.
        std::memcpy(contact->next_follow_up + kDateSize, a.follow_up_code, 3);
    }
    return true;
}
