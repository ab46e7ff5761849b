// The number editor: a W-character window over the formatted value, typed
// over in place, then checked for its digits (and, for integer fields, its
// range) and read back as a double.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "lib/dates/date_messages.h"
#include "lib/dates/display_formats.h"
#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

using namespace keys;

namespace {

struct NumberEdit {
    char text[kMaxNumberWidth + 1] = {};
    int width = 0;
    int cursor = 0;
    bool changed = false;   // a character was typed, deleted or blanked
};

char shown_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',' ? c : ' ';
}

void draw_cell(const NumberEdit& e, int row, int column, int index) {
    char cell[2] = {shown_char(e.text[index]), '\0'};
    write_text_at(row, column + index, run_settings().data_colour, cell, 0);
}

void load_value(NumberEdit& e, int digits, int decimals, double value, int row, int column) {
    std::memcpy(e.text, format_number(digits, decimals, value), static_cast<size_t>(e.width));
    write_text_at(row, column, run_settings().data_colour, e.text, 0);
    e.cursor = 0;
    e.changed = false;
}

void delete_at(NumberEdit& e, int at) {
    std::memmove(e.text + at, e.text + at + 1, static_cast<size_t>(e.width - at - 1));
    e.text[e.width - 1] = ' ';
    e.changed = true;
}

void insert_blank_at(NumberEdit& e, int at) {
    std::memmove(e.text + at + 1, e.text + at, static_cast<size_t>(e.width - at - 1));
    e.text[at] = ' ';
    e.changed = true;
}

void redraw_after(const NumberEdit& e, int row, int column) {
    for (int i = e.width - 1; i >= 1; --i) draw_cell(e, row, column, i);
}

bool typeable(uint16_t key, int decimals) {
    return (key >= '0' && key <= '9') || key == ' ' || key == '-' || key == ',' || (key == '.' && decimals > 0);
}

// One edit's state for its key table: the text, where it is shown and
// the key that ends the edit.
struct NumberKeys {
    NumberEdit& e;
    int row;
    int column;
    uint16_t ending = 0;

    bool check(uint32_t, uint16_t) { return true; }
    KeyResult end_with(uint16_t key) {
        ending = key;
        return KeyResult::kLeave;
    }
};

// Backspace from the first place leaves the field backwards.
KeyResult rub_out_before(NumberKeys& k, uint16_t&) {
    if (k.e.cursor == 0) return k.end_with(kBackspace);
    delete_at(k.e, --k.e.cursor);
    redraw_after(k.e, k.row, k.column);
    return KeyResult::kStay;
}

KeyResult delete_under_cursor(NumberKeys& k, uint16_t&) {
    delete_at(k.e, k.e.cursor);
    redraw_after(k.e, k.row, k.column);
    return KeyResult::kStay;
}

KeyResult open_blank(NumberKeys& k, uint16_t&) {
    insert_blank_at(k.e, k.e.cursor);
    redraw_after(k.e, k.row, k.column);
    return KeyResult::kStay;
}

KeyResult step_left(NumberKeys& k, uint16_t&) {
    if (k.e.cursor == 0) return k.end_with(kLeft);
    --k.e.cursor;
    return KeyResult::kStay;
}

KeyResult step_right(NumberKeys& k, uint16_t&) {
    if (++k.e.cursor >= k.e.width) return k.end_with(kEnter);
    return KeyResult::kStay;
}

// Enter away from the first place blanks the rest of the number.
KeyResult end_number_here(NumberKeys& k, uint16_t&) {
    if (k.e.cursor != 0) {
        std::memset(k.e.text + k.e.cursor, ' ', static_cast<size_t>(k.e.width - k.e.cursor));
        k.e.changed = true;
    }
    return k.end_with(kEnter);
}

KeyResult leave_with_key(NumberKeys& k, uint16_t& key) { return k.end_with(key); }

constexpr KeyRow<NumberKeys> kNumberKeys[] = {
    {.key = kBackspace, .action = rub_out_before},
    {.key = kDel, .action = delete_under_cursor},
    {.key = kIns, .action = open_blank},
    {.key = kLeft, .action = step_left},
    {.key = kRight, .action = step_right},
    {.key = kEnter, .action = end_number_here},
    {.key = kTab, .action = leave_with_key},
    {.key = kEsc, .action = leave_with_key},
    {.key = kShiftTab, .action = leave_with_key},
};

// Handles one key; returns true with *ending set when the edit ends. A key
// of the table, else a typed character: one the field cannot hold sends
// the cursor home, any other key above the character range ends the edit.
bool handle_key(NumberEdit& e, uint16_t key, int decimals, bool eurochar, int row, int column, uint16_t* ending) {
    NumberKeys k{e, row, column};
    const KeyResult result = dispatch_key<NumberKeys>(k, kNumberKeys, key);
    if (result != KeyResult::kNotMine) {
        *ending = k.ending;
        return result == KeyResult::kLeave;
    }
    if (key > (eurochar ? 191 : 127)) return *ending = key, true;
    if (!typeable(key, decimals)) {
        e.cursor = 0;
        return false;
    }
    e.text[e.cursor] = static_cast<char>(key);
    e.changed = true;
    draw_cell(e, row, column, e.cursor);
    if (++e.cursor >= e.width) return *ending = kEnter, true;
    return false;
}

// Checks the typed text; shows the message and returns false when it is wrong.
bool read_typed_value(const NumberEdit& e, int digits, int decimals, double lowest, double highest, double* out) {
    char text[kMaxNumberWidth + 1];
    std::memcpy(text, e.text, static_cast<size_t>(e.width));
    text[e.width] = '\0';
    keep_number_chars(text);
    int points = 0, minuses = 0, whole = 0, fraction = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') ++points;
        else if (*c == '-') ++minuses;
        else if (*c >= '0' && *c <= '9') ++(points ? fraction : whole);
    }
    bool wrong = whole > digits || fraction > decimals || (decimals > 0 && (points > 1 || minuses > 1));
    if (wrong) {
        if (decimals > 0) report_message(kMsgTooManyDecimals, digits, decimals);
        else report_message(kMsgTooManyDigits, digits);
        return false;
    }
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text) value = 0;
    if (value < lowest || value > highest) {
        char problem[80];
        std::snprintf(problem, sizeof problem, "The number must lie from %.0f to %.0f", lowest, highest);
        report_text(problem);
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

uint16_t edit_number_in_range(double* value, int row, int column, int digits, int decimals, double lowest,
                              double highest) {
    show_clock();
    const bool eurochar = eurochar_set();
    NumberEdit e;
    e.width = number_width(digits, decimals);
    load_value(e, digits, decimals, *value, row, column);
    for (;;) {
        draw_cell(e, row, column, e.cursor);
        set_cursor(0, row, column + e.cursor);
        wait_key_with_clock(row, column + e.cursor);
        uint16_t ending = 0;
        if (!handle_key(e, get_key(), decimals, eurochar, row, column, &ending)) continue;
        // A value passed over untouched keeps its stored precision (and a
        // value shown as stars is not read back from the stars).
        if (!e.changed) return ending;
        double typed = 0;
        if (read_typed_value(e, digits, decimals, lowest, highest, &typed)) {
            *value = typed;
            write_text_at(row, column, run_settings().data_colour, format_number(digits, decimals, *value), 0);
            return ending;
        }
        load_value(e, digits, decimals, *value, row, column);
    }
}

uint16_t edit_number(double* value, int row, int column, int digits, int decimals) {
    constexpr double kAny = std::numeric_limits<double>::infinity();
    return edit_number_in_range(value, row, column, digits, decimals, -kAny, kAny);
}

bool integer_type_range(int type, double* lowest, double* highest) {
    if (type == kInteger) return *lowest = -32768, *highest = 32767, true;
    if (type == kTinyInteger) return *lowest = 0, *highest = 255, true;
    return false;
}
