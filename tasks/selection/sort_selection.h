// Selecting a task list's records into the per-user sort file: the walk
// along the start key, the four selection kinds, the sort key built from up
// to ten sort fields and the record id, and one entry per activity when a
// sort field is an activity field. Owns the sort file's name and its key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/activity_record.h"
#include "tasks/task_list_records.h"

constexpr int kSortFields = 10;
constexpr int kMaxSortKeyLength = 100;
constexpr int kSortIdLength = 10;            // room for the record id
constexpr int kActivitySortPart = 9;         // activity date and sequence + 1
constexpr char kSortFileSuffix[] = "P8.SRT";
constexpr int kRecordIdField = 21;
constexpr int kLastActivityField = 20;
constexpr char kSelectPromptPrefix[] = "Select Contacts if";

// Messages of the selection.
constexpr int kMsgSelectionDone = 20;          // the closing question (ask flag)
constexpr int kMsgSelectingLabel = 110;
constexpr int kMsgContactsReadLabel = 111;
constexpr int kMsgContactsSelectedLabel = 112;
constexpr int kMsgSampleInterval = 116;
constexpr int kMsgSelectionKeyQuestion = 117;
constexpr int kMsgSortKeyTooLong = 230;        // (100)
constexpr int kMsgKeepSortFile = 231;
constexpr int kMsgSortFileStuck = 278;
constexpr int kMsgCompaniesReadLabel = 566;
constexpr int kMsgCompaniesSelectedLabel = 567;

// The sort fields of a task list as the key is built from them.
struct SortPlan {
    int count = 0;                     // fields in use, up to the first 0
    int16_t fields[kSortFields] = {};
    bool descending[kSortFields] = {};
    int16_t widths[kSortFields] = {};  // the key bytes each field may take
    bool by_activity = false;          // a sort field is an activity field (contacts)
    bool id_sorted = false;            // field 21 is one of the sort fields
    int key_length = kSortIdLength;    // K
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

// The sort file of the run: the user code without its trailing blanks and
// "P8.SRT", in the definitions directory. out holds kPathSize + 1 bytes.
void build_sort_file_path(char* out);
// Removes the sort file (and what the record manager keeps beside it);
// true when no file of that name is left.
bool delete_sort_file(const char* path);

// Returns 0 when the steps are to run (a selection was made, the existing
// sort file is kept, or no sort file is used: empty path), 1 when not. A
// list of kind 'F' without its selection record is refused with a message.
// sort_path may be cleared; ask is 0 from taskrun's runners.
int select_contacts(int task_handle, const TaskListHeader& header, char* sort_path, const FieldDictionary& contacts,
                    const FieldDictionary* companies, int ask);
int select_companies(int task_handle, const TaskListHeader& header, char* sort_path,
                     const FieldDictionary& companies, int ask);
