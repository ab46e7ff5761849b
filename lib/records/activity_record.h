// The activity record of P4.DAT: its fixed part, the 60 note lines packed
// one after another behind it, and the rule that gives its stored length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kNoteLines = 60;
constexpr size_t kNoteLineWidth = 78;
constexpr size_t kNotesCapacity = kNoteLines * (kNoteLineWidth + 1);
constexpr uint16_t kActivityLengthStep = 64;

#pragma pack(push, 1)
struct ActivityRecord {
    uint16_t length;
    char record_number[10];          // the contact's; key 0 with date and sequence
    char activity_date[8];
    uint8_t sequence;                // keeps key 0 unique within one date
    char activity_code[3];           // code table '0'
    char follow_up_date[8];          // blank: no follow-up
    char follow_up_code[3];          // code table '1'
    double amount;
    char account_rep[3];             // code table '2'
    char completed_on[8];            // blank while the follow-up is open
    char completed_by[3];
    char company_number[10];         // key 1 with the activity date
    unsigned char notes[kNotesCapacity];
};
#pragma pack(pop)
static_assert(sizeof(ActivityRecord) == 4807);
static_assert(offsetof(ActivityRecord, record_number) == 2);
static_assert(offsetof(ActivityRecord, activity_date) == 12);
static_assert(offsetof(ActivityRecord, sequence) == 20);
static_assert(offsetof(ActivityRecord, activity_code) == 21);
static_assert(offsetof(ActivityRecord, follow_up_date) == 24);
static_assert(offsetof(ActivityRecord, follow_up_code) == 32);
static_assert(offsetof(ActivityRecord, amount) == 35);
static_assert(offsetof(ActivityRecord, account_rep) == 43);
static_assert(offsetof(ActivityRecord, completed_on) == 46);
static_assert(offsetof(ActivityRecord, completed_by) == 54);
static_assert(offsetof(ActivityRecord, company_number) == 57);
static_assert(offsetof(ActivityRecord, notes) == 67);

constexpr uint16_t kActivityFixedLength = offsetof(ActivityRecord, notes);
constexpr uint16_t kActivityMaxLength = sizeof(ActivityRecord);
// Key 0: record number, date and sequence, one contiguous run.
constexpr uint16_t kActivityKeyLength = offsetof(ActivityRecord, activity_code) - offsetof(ActivityRecord, record_number);
static_assert(kActivityKeyLength == 19);

// Stores the note lines (the first kNoteLines of them; missing ones are
// empty): each cut to 78 characters, control characters made blanks,
// trailing blanks removed, and ended by a zero byte. Returns the bytes used.
size_t pack_note_lines(ActivityRecord& activity, const std::string_view* lines, size_t count);

// Line n (0 to 59) as stored, found by skipping n zero-terminated lines;
// never reads past the record's own length or the notes area.
std::string_view note_line(const ActivityRecord& activity, int n);

// The bytes the 60 stored lines take, within the same bounds.
size_t stored_notes_size(const ActivityRecord& activity);
// The same over the whole notes area, whatever the length word says
// (for a record whose notes were just packed).
size_t packed_notes_size(const ActivityRecord& activity);

// The stored length: the fixed part and the notes, rounded up to a
// multiple of 64, raised to the file's fixed length, capped at its maximum.
uint16_t activity_length(size_t notes_size, uint16_t fixed_record_length, uint16_t max_record_length);

// True for a follow-up that has a date and no completed-on date.
bool follow_up_open(const ActivityRecord& activity);
