// The sort key of a task list's selection: the plan of up to ten sort
// fields (the key length K and each field's room), the key of one record
// (or of one of its activities) built from them and the record id, and the
// field tables bound to the record and activity buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/activity_record.h"
#include "tasks/records/task_list_records.h"

constexpr int kSortFields = 10;
constexpr int kMaxSortKeyLength = 100;
constexpr int kSortIdLength = 10;            // room for the record id
constexpr int kActivitySortPart = 9;         // activity date and sequence + 1
constexpr int kRecordIdField = 21;
constexpr int kLastActivityField = 20;

// The sort fields of a task list as the key is built from them.
struct SortPlan {
    int count = 0;                     // fields in use, up to the first 0
    int16_t fields[kSortFields] = {};
    bool descending[kSortFields] = {};
    int16_t widths[kSortFields] = {};  // the key bytes each field may take
    bool by_activity = false;          // a sort field is an activity field (contacts)
    bool id_sorted = false;            // field 21 is one of the sort fields
    int key_length = kSortIdLength;    // K
    // The characters a text part keeps (letters, digits, punctuation and
    // blank, as the character classes say when the plan is made); the others
    // become blanks. Looked up, not asked of the classes, for every byte.
    bool kept[256] = {};
};

// K and the parts of the key. Activity fields count only for contacts; a
// field the dictionary does not describe takes no room and adds nothing.
SortPlan plan_sort_key(const TaskListHeader& header, const FieldDictionary& dictionary, bool contacts);

// "%0*.*lf" of value + 10^(length-1) - 1 at width length + decimals + 1
// (one more with decimals), so values down to -(10^(length-1)) + 1 sort in
// numeric order. Returns the text's length (at most out_size - 1).
int format_sort_number(double value, int length, int decimals, char* out, size_t out_size);

// The sort key of the record the table is bound to, K bytes zero-padded,
// into key (K + 1 bytes). Dates and texts of the sort fields are cleaned
// in the record buffer first, as the key wants them. activity: the one
// the activity fields point at, for an activity sort; nullptr otherwise.
void build_sort_key(const SortPlan& plan, const FieldDictionary& dictionary, FieldRef* table,
                    const ActivityRecord* activity, unsigned char* key);

// The field tables: stored fields from the dictionary, and for contacts
// the activity fields 12 to 20 in the activity buffer.
void bind_record_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record);
void bind_contact_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record,
                         ActivityRecord* activity);
// Only the activity fields 12 to 20.
void bind_activity_fields(FieldRef* table, ActivityRecord* activity);

bool is_activity_field(int field_number);
