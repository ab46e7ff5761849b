// The lettered match list of the desk screens: the records of the find
// criteria's key path that pass its key test and its second test, sixteen
// to a page with a history of page starts, from which the user chooses one
// record (or asks for a new one with F3). The list state lives with the
// screen between finds, so Alt-F7 shows the last page again and reads on.
#pragma once

#include <cstdint>
#include <string>

#include "desk/screens/desk_context.h"
#include "desk/screens/find_criteria.h"
#include "lib/picklist/lettered_pager.h"
#include "tasks/selection/hand_pick.h"

constexpr int kMatchLines = 16;
constexpr int kMatchHistory = 10;
constexpr int kMatchHeadingWidth = 80;

struct MatchListState {
    char ids[kMatchLines + 1][kRecordIdSize + 1] = {};   // the ids of the page shown
    PageStarts starts{kMatchHistory - 1};                // with the last key shown, ten keys as stored
    std::string last_key;                                // the list goes on after it
    int changed = 1;                                     // the criteria changed: start afresh

    void clear_page_and_history();
};

// The columns ("37" companies, "07" contacts, from offset 30) and the
// heading ("40", "10", 80 characters from offset 14) of a side, read from
// VOLUME.SYS; zeros where a record is missing.
struct MatchListLayout {
    PickListLayout columns{};
    char heading[kMatchHeadingWidth + 1] = {};
};
void load_match_list_layout(int volume_handle, DeskSide side, MatchListLayout* layout);

// 0 the record matches, 1 skip it and read on, 2 the key path has passed
// the range. current_key is upper-cased in place.
int test_record_against_criteria(const unsigned char* record, const FindCriteria& criteria, char* current_key,
                                 const char* value, int compare_length);

// Line 0 to 15 of the list at row 5 + line: its letter and the columns.
void show_match_line(int line, const PickListLayout& layout, const unsigned char* record, DeskSide side);

// The list over the side's data file. F3 when the user asked for a new
// record, else 0. The shown record is cleared from offset 12; a chosen
// record's number is put into it; its number goes into pending_id.
uint16_t show_match_list(const DeskHandles& handles, DeskSide side, unsigned char* shown, char* pending_id,
                         const FindCriteria& find, const MatchListLayout& layout, MatchListState& state);

// The compare length of a test: the key length for EQ, NE, LE and GE;
// otherwise the start key's length when a list starts, the value's when a
// list goes on or a browse runs.
int criteria_compare_length(const FindCriteria& criteria, bool list_starts);
