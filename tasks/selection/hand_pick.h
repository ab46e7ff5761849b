// Picking records by hand (selection kind 'R'): ids typed on form OPFM41
// or found through the search dialog OPFM42 and its lettered list, each
// added to the sort file under the task list's sort key, or taken out again.
#pragma once

#include <cstdint>

#include "lib/messages/message_numbers.h"
#include "lib/settings/settings_records.h"
#include "tasks/selection/sort_key.h"

constexpr int kPickColumns = 8;
constexpr int kSearchValueSize = 32;

// Messages and help of the picking.

// The criteria of the search dialog, kept between the searches of one
// picking: a StartTest code, and the key path digit followed by the value.
struct SearchCriteria {
    uint8_t test = 0;
    char key_and_value[kSearchValueSize + 2] = "2";
};

#pragma pack(push, 1)
// The columns of the lettered list: VOLUME.SYS "07" (contacts) or "37"
// (companies) + database name, the 56 bytes at offset 30.
struct PickListLayout {
    uint16_t offsets[kPickColumns];    // the value lies at record + 2 + offset
    uint16_t widths[kPickColumns];     // 0 leaves the column out
    uint16_t decimals[kPickColumns];
    uint8_t types[kPickColumns];       // FieldType codes
};
static_assert(sizeof(PickListLayout) == 56);
static_assert(offsetof(PickListLayout, widths) == 16);
static_assert(offsetof(PickListLayout, decimals) == 32);
static_assert(offsetof(PickListLayout, types) == 48);
#pragma pack(pop)
constexpr int kPickLayoutOffset = 30;

// What the selection hands the picking: the list, its buffers and files,
// and the plan of its sort key.
struct HandPick {
    const TaskListHeader* header;
    unsigned char* record;
    int data_handle;
    int sort_handle;
    char* id;                    // 11 characters
    const FieldDictionary* dictionary;
    FieldRef* table;
    const SortPlan* plan;        // for the sort key of a picked record
    bool company;
};

// 0 when at least one record was left selected (F9), 1 when none was
// (F9 with nothing picked, or Esc / F10, which abandon the picking).
int pick_by_hand(HandPick& pick);

// The dialog's form and the help of its two columns (the picking's, or
// another program's own form with one help for both).
struct SearchDialogStyle {
    const char* form_id = "OPFM42";
    const char* test_help = "FL-156";
    const char* value_help = "FL-157";
};

// 1 when the list is to be shown (F9, or F7 on a value that is not coded),
// 0 otherwise; the criteria change unless the dialog was left with Esc or F10.
int search_dialog(int control_handle, SearchCriteria& criteria, bool company,
                  const SearchDialogStyle& style = SearchDialogStyle());

// Paints the dialog: the form, the key path names and the current test
// and value on the key path's row.
void show_search_value(int index, const char* test_text, const char* key_and_value);

// How a lettered list looks: the picking's (17 lines from row 4, records
// the user may change, phones by the record's country), or the desk's
// company lookup (a heading at row 4, 16 lines under it, records the user
// may see, phones always national).
struct PickListStyle {
    int page_lines = 17;
    int first_row = 4;
    const char* heading = nullptr;   // 80 characters shown at row 4, or none
    bool viewable_records = false;   // can_view_record rather than can_change_record
    bool national_phones = false;    // "(%3.3s) %3.3s-%4.4s" whatever the country
};

// The lettered list of the records on the criteria's key path that pass
// the style's rights test; a picked line's id goes into id (10 characters)
// when id is given, else id is left.
void pick_list_by_key(int data_handle, unsigned char* record, char* id, const SearchCriteria& criteria,
                      const PickListLayout& layout, bool company, const PickListStyle& style = PickListStyle());

// 0 the key passes, 1 pass over it and go on, 2 the range has ended.
int test_key_in_range(const SearchCriteria& criteria, const char* key, const char* value, int length);

// The value of key path `index` of the key set-up edited by the key's field
// type (length characters of `value`, blank-padded; a number is written
// back formatted over kSearchValueSize characters, so `value` holds
// kSearchValueSize + 1 bytes), at (row, column); the key that ended the edit. A zoned
// key takes letters under the prefix test.
uint16_t edit_key_value(const KeySetup& ks, int index, uint8_t test, char* value, int length, int row, int column);
// A key value as the dialogs show it: a date, a phone number or a time in
// its display form, anything else as it is. Static buffer.
const char* shown_key_value(int type, const char* value);

