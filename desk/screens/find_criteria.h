// The find and browse criteria of the desk screens and the find dialog
// that fills them (F7): a test on one key path of the data file, and
// optionally a second test on any field of the record, typed on two
// screens toggled with F3. Each screen keeps a pair (find, browse) for the
// whole run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desk/screens/desk_context.h"
#include "lib/settings/settings_records.h"

constexpr size_t kFindValueSize = 32;     // up to 31 characters and a NUL
constexpr size_t kFindStartKeySize = 101;
constexpr size_t kBrowseKeySize = 42;     // of a start key, what a browse keeps

// What a criteria walks.
constexpr int16_t kWalkKeyPath = 0;
constexpr int16_t kWalkSelection = 4;     // the company browse over the task list's sort file

struct FindCriteria {
    int16_t kind = kWalkKeyPath;
    char value[kFindValueSize] = {};
    int16_t key_number = 0;               // index in the screen's KeySetup
    int16_t key_length = 0;               // the value's length as edited
    int16_t unused = 0;
    int16_t test = 0;                     // StartTest code of the key test
    int16_t second_test = 0;              // ComparisonTest letter sum; 0: none
    int16_t second_field = 0;             // dictionary field number (21 on); 0: none
    int16_t second_type = 0;              // FieldType
    int16_t second_length = 0;
    int16_t second_decimals = 0;
    int16_t second_offset = 0;            // counted from the byte after the length word
    unsigned char second_value[kFindValueSize] = {};   // text, or an 8-byte double for numbers
    char start_key[kFindStartKeySize] = {};            // where a list or browse starts; the browse position

    void clear() { *this = FindCriteria(); }
    void clear_second_test();
};

constexpr int kFindEntry = 0;
constexpr int kBrowseEntry = 1;

// The pairs of the run, and which entry the last dialog stored (both sides).
struct DeskFinds {
    FindCriteria company[2];
    FindCriteria contact[2];
    int last_stored = kFindEntry;
};
DeskFinds& desk_finds();
void reset_desk_finds();

// F7's dialog. Returns F7 (the find entry holds the criteria and *changed
// is 1), PgDn (the browse entry holds them), Esc (the user left the F9
// question), or 0 (nothing stored).
uint16_t enter_find_criteria(const DeskHandles& handles, FindCriteria pair[2], int* changed,
                             const KeySetup& key_setup, DeskSide side);

// The start key for a test on a value (the value of a text key fills the
// key width): the first key for NE, LT, LE, NF and SF (30 blanks), just
// after the value for GT (its last character raised by one), the value
// itself for PM, EQ and GE.
void place_find_start_key(FindCriteria& criteria);
