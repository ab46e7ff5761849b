// The search dialog of the picking (form OPFM42): a key path of the
// current key set-up, a test and a value, edited by the key's field type,
// with F7 lists of the tests and of a coded field's codes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_types.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/code_pick_lists.h"
#include "tasks/record_ids/record_id.h"
#include "tasks/selection/hand_pick.h"
#include "tasks/selection/two_letter_tests.h"

namespace {

// Runs a keyboard loop in which the user chooses a key path, a test and a value, one screen row
// per key path. A working copy, filled from the caller's criteria, takes the edits, and the
// criteria are rewritten only when the dialog ends by a key other than Esc or F10. Each pass edits
// the test or the value, then acts on the key that ended the edit. The key set-up's field type
// decides both how a value is edited and how it is shown, so changing the path also clears the
// value.
constexpr int kFirstRow = 7;
constexpr int kNameColumn = 5;
constexpr int kTestColumn = 21;
constexpr int kValueColumn = 26;
constexpr int kRowBlanks = 35;
constexpr int kTestField = 0;
constexpr int kValueField = 1;

const KeySetup& key_setup() { return run_settings().current_key_setup; }

// Kept within 0 to kKeyPaths, so that a wrong count in the set-up cannot lead past the key arrays.
int key_paths() {
    const int n = key_setup().key_count;
    return n < 0 ? 0 : (n > kKeyPaths ? kKeyPaths : n);
}

// At least 1 and at most kSearchValueSize, so a value cut to this length fits the dialog's
// buffers.
int key_length(int index) {
    const int n = key_setup().key_widths[index];
    return n < 1 ? 1 : (n > kSearchValueSize ? kSearchValueSize : n);
}

// One dialog's working state.
struct Dialog {
    // Counts from 0; it is stored in the criteria as the digit '0' + index.
    int index = 0;
    uint8_t test = kStartPM;
    char test_text[3] = "PM";
    char value[kSearchValueSize + 1] = {};
    bool company = false;
    int dictionary = 0;

    int row() const { return kFirstRow + index; }
    int type() const { return key_setup().key_types[index]; }

    // Pads with blanks to the full kSearchValueSize, so no rest of a longer earlier value stays
    // behind; an empty text gives an all-blank value.
    void set_value(const char* text) {
        std::memset(value, ' ', kSearchValueSize);
        value[kSearchValueSize] = '\0';
        std::memcpy(value, text, strnlen(text, kSearchValueSize));
    }
    void show_test() const { write_text_at(row(), kTestColumn, run_settings().data_colour, test_text, 0); }
    void show_value() const {
        char text[kSearchValueSize + 1];
        // The value is blank-padded beyond the key, so it is cut to the key's length before it is
        // formatted.
        std::snprintf(text, sizeof text, "%.*s", key_length(index), value);
        write_text_at(row(), kValueColumn, run_settings().data_colour, shown_key_value(type(), text), 0);
    }
};

uint16_t edit_value(Dialog& d) {
    return edit_key_value(key_setup(), d.index, d.test, d.value, key_length(d.index), d.row(), kValueColumn);
}

// F7 in the value field: the codes of a coded field. False when the field
// is not coded (the dialog then ends as with F9).
bool pick_value_code(Dialog& d) {
    char name[16];
    std::snprintf(name, sizeof name, "%.15s", key_setup().key_names[d.index]);
    trim_right(name);
    char key[kKeyBufferSize] = {};
    // The dictionary key is 'F' and the name padded to 15 characters, then upper-cased: "City"
    // becomes "FCITY" and 11 blanks.
    std::snprintf(key, sizeof key, "F%-15.15s", name);
    for (char* p = key; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    FieldDefinition definition{};
    const int16_t st = check_file_error("read", d.dictionary,
                                        read_record(d.dictionary, key, &definition, sizeof definition));
    // A failed read counts like a field that is not coded: no codes can be offered.
    if (st != 0 || definition.coded != 'F') return false;
    pick_field_code(d.value, definition, name);
    d.show_value();
    return true;
}

// Wraps at both ends: with 5 paths, -1 gives (-1 + 5) % 5 = 4 and 5 gives 0. Without any path n is
// 1, which avoids a division by zero and leaves index 0.
void move_key_path(Dialog& d, int to) {
    const int n = key_paths() > 0 ? key_paths() : 1;
    d.index = ((to % n) + n) % n;
}

}  // namespace

// The result may be value itself or a static buffer that the next time value overwrites, so use it
// before calling again.
const char* shown_key_value(int type, const char* value) {
    static char out[48];
    switch (type) {
        case kDate: return format_date(value);
        case kPhone: return format_phone(value);
        case kTime: std::snprintf(out, sizeof out, "%2.2s:%2.2s", value, value + 2); return out;
        default: return value;
    }
}

namespace {

// Edits the text as a double and writes it back formatted. The whole kSearchValueSize characters
// of value are overwritten whatever the length, so the caller's buffer must hold that many; a
// blank value comes back as a formatted zero.
uint16_t edit_number_value(char* value, int length, int decimals, int row, int column) {
    char digits[kSearchValueSize + 1];
    std::snprintf(digits, sizeof digits, "%.*s", kSearchValueSize, value);
    keep_number_chars(digits);
    double v = std::atof(digits);
    const uint16_t key = edit_number(&v, row, column, length, decimals);
    const char* shown = format_number(length, decimals, v);
    std::memset(value, ' ', kSearchValueSize);
    std::memcpy(value, shown, strnlen(shown, kSearchValueSize));
    return key;
}

}  // namespace

// Returns the key that ended the edit. The test matters for zoned fields only, and length is not
// used by the date, phone and time editors.
uint16_t edit_key_value(const KeySetup& ks, int index, uint8_t test, char* value, int length, int row, int column) {
    switch (ks.key_types[index]) {
        case kZoned: return edit_field(value, row, column, length, test == kStartPM ? 'A' : 'Z', nullptr, 1);
        case kDollar:
        case kPercent: return edit_number_value(value, length, 2, row, column);
        case kNumeric: return edit_number_value(value, length, ks.key_decimals[index], row, column);
        case kDate: return edit_date(value, row, column);
        case kPhone: return edit_phone(value, row, column);
        case kInternationalPhone: return edit_field(value, row, column, 20, 'A', nullptr, 1);
        case kTime: return edit_time(value, row, column);
        default: {
            const uint16_t key = edit_field(value, row, column, length, 'A', nullptr, 1);
            // Done after the edit, with the ending key already saved, so that the caller still
            // gets that key.
            if (ks.key_fields[index] == kRecordIdField) normalize_record_id(value, row, column);
            return key;
        }
    }
}

// key_and_value starts with the path digit, which is skipped here; the row comes from index alone.
void show_search_value(int index, const char* test_text, const char* key_and_value) {
    const RunSettings& rs = run_settings();
    const KeySetup& ks = key_setup();
    draw_form();
    for (int i = 0; i < key_paths(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%15.15s", ks.key_names[i]);
        write_text_at(kFirstRow + i, kNameColumn, rs.prompt_colour, name, 0);
    }
    write_text_at(kFirstRow + index, kTestColumn, rs.data_colour, test_text, 0);
    write_text_at(kFirstRow + index, kValueColumn, rs.data_colour, shown_key_value(ks.key_types[index], key_and_value + 1),
                  0);
}

int search_dialog(int control_handle, SearchCriteria& criteria, bool company, const SearchDialogStyle& style) {
    const RunSettings& rs = run_settings();
    Dialog d;
    d.company = company;
    const int16_t opened = open_file(&d.dictionary, join_path(rs.data_dir, company ? "DCB.SYS" : "DDB.SYS"),
                                     kModeReadOnly);
    check_file_error(company ? "open dcb" : "open ddb", d.dictionary, opened);
    read_dialog_form(control_handle, style.form_id);

    // A digit outside the set-up's paths, or an empty text, starts the dialog on path 0 with a
    // blank value.
    const char digit = criteria.key_and_value[0];
    d.index = digit - '0';
    d.set_value(criteria.key_and_value + 1);
    if (digit < '0' || d.index >= key_paths()) {
        d.index = 0;
        d.set_value("");
    }
    d.test = criteria.test <= kStartSF ? criteria.test : static_cast<uint8_t>(kStartPM);
    std::snprintf(d.test_text, sizeof d.test_text, "%s", test_letters(criteria.test));
    char shown[kSearchValueSize + 2];
    std::snprintf(shown, sizeof shown, "%c%s", '0' + d.index, d.value);
    show_search_value(d.index, d.test_text, shown);

    int field = kValueField;
    int result = -1;   // -1 going on, 0 no list, 1 list, 2 left (criteria unchanged)
    while (result < 0) {
        const int old_index = d.index;
        uint16_t key;
        if (field == kTestField) {
            key = edit_field(d.test_text, d.row(), kTestColumn, 2, 'A', nullptr, 1);
            // These keys leave or ask for help, so they must work even while the test typed is not
            // a valid one.
            const bool passes_by = key == keys::kF1 || key == keys::kF10 || key == keys::kEsc ||
                                   is_shift_function_key(key);
            if (!passes_by && !is_blank(d.test_text, 2)) {
                // Unknown letters send the user back into the test field, except with F7, whose
                // list is the way to find a valid test. Until then d.test keeps its last valid
                // code.
                const int code = test_code(d.test_text);
                if (code >= 0) d.test = static_cast<uint8_t>(code);
                else if (key != keys::kF7) continue;
            }
        } else {
            key = edit_value(d);
        }
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
        } else if (key == keys::kEsc || key == keys::kF10) {
            result = 2;
        } else if (key == keys::kShiftTab || key == keys::kLeft) {
            // Swaps the two fields, as their numbers are 0 and 1.
            field = 1 - field;
        } else if (key == keys::kF1) {
            show_help(field == kValueField ? style.value_help : style.test_help);
        } else if (key == keys::kF5) {
            if (field == kValueField && d.type() == kDate) {
                char today[9];
                today_text(today);
                // Copies 8 characters without the terminator, so the blank padding after them
                // stays.
                std::memcpy(d.value, today, 8);
                d.show_value();
            }
        } else if (key == keys::kF7) {
            if (field == kTestField) {
                pick_test_name(d.test_text);
                // The letters are looked up again so that the code follows what the list left in
                // the text.
                const int code = test_code(d.test_text);
                if (code >= 0) d.test = static_cast<uint8_t>(code);
                d.show_test();
            } else if (!pick_value_code(d)) {
                // Without codes to list, F7 ends the dialog like F9.
                result = 1;
            }
        } else if (key == keys::kF9) {
            result = 1;
        } else if (key == keys::kPgUp || key == keys::kPgDn) {
            // Accepts the criteria as they stand but returns 0, so no list follows.
            result = 0;
        } else if (key == keys::kHome) {
            d.index = 0;
        } else if (key == keys::kEnd) {
            move_key_path(d, key_paths() - 1);
        } else if (key == keys::kUp) {
            move_key_path(d, d.index - 1);
        } else if (key == keys::kDown) {
            move_key_path(d, d.index + 1);
        } else {
            field = 1 - field;
        }
        // A value belongs to the type and length of its path, so a new path starts blank with PM;
        // a blank test resets the row the same way. Home on path 0 changes nothing, as the index
        // stays.
        if (result < 0 && (d.index != old_index || is_blank(d.test_text, 2))) {
            d.set_value("");
            char blanks[kRowBlanks + 1];
            std::memset(blanks, ' ', kRowBlanks);
            blanks[kRowBlanks] = '\0';
            // Uses old_index because d.row() already points to the new row: going down from path 2
            // blanks row 9 and writes PM on row 10.
            write_text_at(kFirstRow + old_index, kTestColumn, rs.data_colour, blanks, 0);
            field = kValueField;
            d.test = kStartPM;
            std::snprintf(d.test_text, sizeof d.test_text, "PM");
            d.show_test();
        }
    }
    if (result != 2) {
        char value[kSearchValueSize + 1];
        std::snprintf(value, sizeof value, "%.*s", key_length(d.index), d.value);
        // EQ keeps the padding so that the full key width counts: at length 10 "SMITH" keeps its
        // five blanks, while the other tests get "SMITH" alone.
        if (d.test != kStartEQ) trim_right(value);
        // The path digit goes in front: path 2 with "SMITH" is stored as "2SMITH".
        std::snprintf(criteria.key_and_value, sizeof criteria.key_and_value, "%c%s", '0' + d.index, value);
        criteria.test = d.test;
    }
    if (opened == 0) close_file(d.dictionary);
    // Both leaving and accepting without a list return 0; only the criteria, unchanged or
    // rewritten, differ.
    return result == 1 ? 1 : 0;
}
