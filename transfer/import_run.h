// What one running import holds (definition, field map, dictionary and
// field table, the description table, open files, buffers, counters, the
// reject file and the input) and the per-line operations of the contact
// and the company import: contact or company lines matched and written by
// the definition's mode and actions, code lines, activity lines with
// their comments. The step (import_step.cpp) drives them line by line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/settings/settings_records.h"
#include "transfer/import_lines.h"
#include "transfer/import_records.h"

constexpr int kMsgImportRead = 106;      // 107 added, 108 updated, 109 refused
constexpr int kMsgImportFinished = 282;
constexpr int kMsgImportVolume = 284;
constexpr int kMsgImportDescriptions = 287;
constexpr int kMsgImportCodes = 288;
constexpr int kMsgImportUnknownTag = 289;
constexpr int kMsgImportNotOpened = 290;
constexpr int kMsgImportKeyQuestion = 291;
constexpr int kMsgImportLineTooLong = 292;
constexpr int kMsgRunningImport = 325;

// One entry of the description table of a file.
struct ImportDescription {
    std::string name;
    char type = ' ';
    int length = 0;
    int start = 0;                  // "FFF": computed from the widths
    int dictionary_length = 0;      // filled when resolved
    char code_letter = ' ';         // as the file gives it
    char table = ' ';               // this database's code table; ' ' unresolved
};

// The line kinds of the tag table.
enum class LineKind { kDescription, kCode, kRecord, kActivity, kComment, kEnd, kExportCompany, kUnknown };

// A contact line's decision, kept with the progress so that a resumed run
// knows what the line in flight did.
enum class LineDecision : char { kNone = 0, kAdded = 'A', kUpdated = 'U' };

struct ImportRun {
    bool company = false;                // the company import
    bool fixed = false;                  // "FFF"
    ImportDefinition definition{};
    std::string header_key;
    ImportFieldMapAcd acd{};
    ImportFieldMapFff fff{};
    const FieldDictionary* dictionary = nullptr;
    FieldRef refs[kDictionarySlots] = {};
    unsigned char record[kRecordBufferSize] = {};
    unsigned char stored[kRecordBufferSize] = {};   // the record as last written (or found written)
    ActivityRecord activity{};
    DatabaseRecord defaults{};           // contacts "01", companies "30"
    KeySetup keys{};                     // the key paths searched for match fields
    KeySetup contact_keys{};             // companies: the contacts' company-number key
    std::vector<ImportDescription> descriptions;
    bool descriptions_resolved = false;
    int fixed_start = 1;
    std::string tags[6];                 // descriptions, codes, record, activity, comment, end
    char today[9] = {};
    uint16_t data_max_length = 0;
    // Open files.
    int data = 0;                        // P1.DAT or P2.DAT
    int companies = 0;                   // contacts: P2.DAT when the company file is in use; companies: P1.DAT
    int codes = 0;                       // P3.DAT
    int activities = 0;                  // P4.DAT (contacts)
    int volume = 0;                      // VOLUME.SYS
    // Per-file loop state.
    ImportCounters counters{};
    bool last_written = false;
    bool activity_pending = false;
    std::string group;                   // raw text of the last record line and the lines after it
    int held = 0;                        // records another station held
    bool stopped = false;                // Esc at message 291 while a search tested records
    // Where a resumed line in flight leads: its number and decision.
    bool resuming_line = false;
    char forced_number[kRecordIdSize] = {};
    LineDecision resumed_decision = LineDecision::kNone;
    uint64_t resumed_digest = 0;
    int resumed_matches_done = 0;
    // Numbers the lines drew, by the record line's offset and file ('D' the
    // data file, 'C' the companies): a line taken again after a group was
    // lost takes the number it drew, which the files committed before the
    // data file (the activities, the companies) may name already.
    int64_t line_offset = 0;
    std::map<std::pair<int64_t, char>, std::string> drawn;
    // The progress callback: noted before a record's write (number,
    // digest of its bytes before, the decision, matches done before).
    void (*note)(void* context, const char* number, uint64_t digest, LineDecision decision, int matches_done) = nullptr;
    void* note_context = nullptr;
    // Reject lines that are not part of a group (a malformed activity line
    // after a written contact).
    std::string loose_rejects;
    std::string activity_text;           // raw lines of the pending activity and its comments
};

// The line's kind by its tag.
LineKind import_line_kind(const ImportRun& run, const std::string& tag);

// Field-description lines; the first met in the program run shows 287.
void read_import_description(ImportRun& run, const std::vector<std::string>& fields);
void read_fixed_import_description(ImportRun& run, std::string_view text);

// Code lines (take_codes 'Y'); the table resolved at the first.
void write_import_code_line(ImportRun& run, const std::vector<std::string>& fields);
void write_fixed_import_code_line(ImportRun& run, std::string_view text);

// Activity lines into run.activity; comments added to it. A comment with
// no pending activity is refused (false).
void read_import_activity(ImportRun& run, const std::vector<std::string>& fields);
void read_fixed_import_activity(ImportRun& run, std::string_view text);
bool add_import_comment(ImportRun& run, std::string_view text);
// Writes the pending activity, deduplicated, under the contact's lock,
// and updates the contact's activity summary in run.record; false when
// another station held the contact (the activity's lines then wait in
// run.loose_rejects).
bool write_import_activity(ImportRun& run);

// What a record line came to.
enum class RecordLine { kWritten, kRefused, kHeld, kNotWritten, kStopped };
// A waiting key taken and answered with message 291; true at Esc (the run
// marked interrupted). "FFF" asks it too at each record a search tests.
bool import_stopped_by_key();
// The record line on the normal path (values: "ACD" fields after the tag,
// or "FFF": the text after the tag in values[0]).
RecordLine import_record_line(ImportRun& run, const std::vector<std::string>& values);
// Mode '3' with update_all 'Y': every match updated; kRefused when none
// matched.
RecordLine import_record_line_update_all(ImportRun& run, const std::vector<std::string>& values);
// The written record stored again with its imported date (the company
// link and activity summary made since); false when another station held it.
bool store_written_record(ImportRun& run);

// Loads the description of record `number` into run.record (a resumed run's
// line in flight that was written).
bool load_import_record(ImportRun& run, const char* number);
