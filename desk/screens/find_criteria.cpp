// The find dialog of the desk screens: the key-path screen (KVPM15 for
// contacts, KVPM16 for companies) and the field screen of the second test
// (KVPM14, KVPM13), toggled with F3, and what the dialog stores in the
// screen's criteria pair.
#include "desk/screens/find_criteria.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "desk/field_picker.h"
#include "desk/screens/screen_pages.h"
#include "desk/desk_settings.h"
#include "lib/dates/display_formats.h"
#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/record_ids/code_pick_lists.h"
#include "tasks/record_ids/record_id.h"
#include "tasks/records/condition_records.h"
#include "tasks/selection/hand_pick.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/two_letter_tests.h"

namespace {

// Kept between openings of the dialog. Its last_stored names the entry of the criteria pair that
// the next dialog starts from, for companies and contacts alike.
DeskFinds g_finds;

// A key path's line is its index below row 7: a name of 15 characters from column 5, the test at
// 21 and the value at 26. kRowBlanks is counted from the test column, so clearing a line covers
// columns 21 to 55 and leaves the name standing.
constexpr int kFirstKeyRow = 7;
constexpr int kNameColumn = 5;
constexpr int kTestColumn = 21;
constexpr int kValueColumn = 26;
constexpr int kRowBlanks = 35;
constexpr int kSecondTestRow = 18;
constexpr int kStartBlanks = 30;
// One character less than the stored field, so that the value keeps its terminator.
constexpr int kValueChars = kFindValueSize - 1;

constexpr int kFieldRow = 7;
constexpr int kFieldNumberColumn = 4;
constexpr int kFieldNameColumn = 8;
constexpr int kFieldTestColumn = 24;
constexpr int kFieldValueColumn = 29;
constexpr int kFieldValueChars = 30;


bool is_company(DeskSide side) { return side == DeskSide::kCompanies; }
const char* dictionary_file(DeskSide side) { return is_company(side) ? kCompanyDictionaryFile : kContactDictionaryFile; }

// A range test, so it relies on the number types lying side by side from kInteger to kPercent; a
// type added between them would count as a number.
bool numeric_type(int type) { return type >= kInteger && type <= kPercent; }
// Where the second field's test is used: a number field takes no prefix or part tests.
uint8_t field_test_use(int type) { return numeric_type(type) ? kTestOnNumber : kTestOnField; }

// The field definition "F" + the name, upper-cased; false when not there.
bool read_definition(int dictionary, const char* name, size_t width, FieldDefinition* out) {
    // The key is 16 characters: "city" becomes "FCITY" and 11 blanks. The name may fill its field
    // without a terminator, hence strnlen. The definition is zeroed before the read, so a name
    // that is not found leaves neither a code list nor a date type behind.
    char key[kKeyBufferSize] = {};
    std::snprintf(key, sizeof key, "F%-15.15s", std::string(name, strnlen(name, width)).c_str());
    for (char* p = key; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    *out = FieldDefinition{};
    return check_file_error("read", dictionary, read_record(dictionary, key, out, sizeof *out)) == 0;
}

// The caller owns the handle and gives it back through close_dictionary, which leaves a handle of
// 0 or below alone.
int open_dictionary(DeskSide side) {
    int handle = 0;
    const int16_t st = open_file(&handle, join_path(run_settings().data_dir, dictionary_file(side)), kModeReadOnly);
    check_file_error(is_company(side) ? "open dcb" : "open ddb", handle, st);
    return handle;
}

// What ends either screen of the dialog, and the keys that end both (F10
// as Esc): a screen's own table is tried first, then this one.
struct DialogEnd {
    // The loops of both screens run while ended is 0, and its value is what the screen returns. A
    // handler that should end the dialog must therefore set it; the result kLeave alone does not
    // stop the loops.
    uint16_t ended = 0;
    KeyResult end_with_key(uint16_t& key) {
        ended = key;
        return KeyResult::kLeave;
    }
    // Reported as Esc, so the code after the loop has one key to test for giving up.
    KeyResult end_as_esc(uint16_t&) {
        ended = keys::kEsc;
        return KeyResult::kLeave;
    }
};

constexpr KeyRow<DialogEnd> kDialogEnds[] = {
    {.key = keys::kF10, .action = member_action<DialogEnd, &DialogEnd::end_as_esc>},
    {.key = keys::kEsc, .action = member_action<DialogEnd, &DialogEnd::end_with_key>},
    {.key = keys::kF3, .action = member_action<DialogEnd, &DialogEnd::end_with_key>},
    {.key = keys::kF9, .action = member_action<DialogEnd, &DialogEnd::end_with_key>},
    {.key = keys::kPgUp, .action = member_action<DialogEnd, &DialogEnd::end_with_key>},
    {.key = keys::kPgDn, .action = member_action<DialogEnd, &DialogEnd::end_with_key>},
};

// The key run from a screen's own rows (on its part), else from the ending keys.
template <typename Screen>
KeyResult dispatch_dialog_key(Screen& screen, std::span<const KeyRow<Screen>> rows, uint16_t& key, int part) {
    // The shared keys are tried only when the screen's own rows did not take the key. A key found
    // in neither table changes nothing, and the loop goes back to typing.
    const KeyResult r = dispatch_key(screen, rows, key, part);
    if (r != KeyResult::kNotMine) return r;
    return dispatch_key<DialogEnd>(screen, kDialogEnds, key);
}

void close_dictionary(int handle) {
    if (handle > 0) close_file(handle);
}

// --- the key-path screen ---

struct KeyScreen : DialogEnd {
    // The screen writes the test straight into the caller's criteria, while the path and the value
    // stay in index and value until the loop ends. start_index remembers the path the dialog
    // opened on, since the second test belongs to that path.
    KeyScreen(FindCriteria& c, const KeySetup& ks, DeskSide side) : c(c), ks(ks), side(side) {}

    FindCriteria& c;
    const KeySetup& ks;
    DeskSide side;
    int dictionary = 0;
    bool on_test = false;   // typing the test, not the value
    int index = 0;
    int start_index = 0;
    // The path whose definition was read last, -1 for none yet; it saves a dictionary read each
    // time the value is typed.
    int defined_index = -1;
    bool coded = false;
    bool date = false;
    FieldDefinition definition{};
    char test_text[3] = "PM";
    char value[kSearchValueSize + 1] = {};

    // Held between 1 and kKeyPaths: the lower limit keeps the remainder in move_to_path from
    // dividing by zero, the upper one keeps index within the setup's arrays.
    int key_count() const { return ks.key_count < 1 ? 1 : (ks.key_count > kKeyPaths ? kKeyPaths : ks.key_count); }
    int width() const {
        // A width from the setup is brought within 1 and kValueChars, so the value fits the
        // criteria when it is copied back.
        const int w = ks.key_widths[index];
        return w < 1 ? 1 : (w > kValueChars ? kValueChars : w);
    }
    int row() const { return kFirstKeyRow + index; }
    int type() const { return ks.key_types[index]; }

    // The value blank-padded to the key width; control characters blanks.
    void pad_value() {
        // After this the value is exactly as long as the key is wide. With a width of 10, "ABC"
        // gets blanks in bytes 3 to 9 and zeros from byte 10 on; a zero inside the width counts as
        // a control character and turns into a blank too.
        const int w = width();
        for (int i = 0; i < w; ++i)
            if (static_cast<unsigned char>(value[i]) < 32) value[i] = ' ';
        for (int i = w; i < static_cast<int>(sizeof value); ++i) value[i] = '\0';
    }
    void show_test() const { write_text_at(row(), kTestColumn, run_settings().data_colour, test_text, 0); }
    void show_value() const {
        char text[kSearchValueSize + 1];
        std::snprintf(text, sizeof text, "%.*s", width(), value);
        write_text_at(row(), kValueColumn, run_settings().data_colour, shown_key_value(type(), text), 0);
    }
    void show_second_test_mark() const {
        // The mark stands only while the cursor is on the path the dialog opened with, because
        // ending on another path drops the second test.
        if (index == start_index && c.second_field != 0)
            show_message_at(kSecondTestRow, kNameColumn, run_settings().error_colour, kMsgSecondTestHeld);
        else
            clear_area(kSecondTestRow, 1, kSecondTestRow, 78);
    }
    void read_key_definition() {
        if (index == defined_index) return;
        defined_index = index;
        // Both are cleared before the read, so a key without a definition offers neither a code
        // list nor today's date.
        coded = date = false;
        if (read_definition(dictionary, ks.key_names[index], sizeof ks.key_names[index], &definition)) {
            coded = definition.coded == 'F';
            date = definition.type_letter == 'D';
        }
    }

    // The parts of a key path's line, as the rows' pages.
    enum Part { kOnValue = 0, kOnTest = 1 };
    static constexpr uint32_t kCodedValue = key_needs::kScreenOwn;   // the key's field has a code list
    // Answers the key table's question whether a row's condition is met: the code-list row for F7
    // applies only while the current key's field is coded.
    bool holds(uint32_t need) const { return need == kCodedValue && coded; }

    KeyResult other_part(uint16_t&);
    KeyResult show_part_help(uint16_t&);
    KeyResult pick_test(uint16_t&);
    KeyResult pick_value_code(uint16_t&);
    KeyResult first_path(uint16_t&);
    KeyResult last_path(uint16_t&);
    KeyResult path_above(uint16_t&);
    KeyResult path_below(uint16_t&);
};

void show_key_criteria(const KeyScreen& s) {
    const RunSettings& rs = run_settings();
    // The form is drawn first, as it would cover the text. All key names are listed, but the test
    // and the value appear on the current path alone.
    draw_form();
    for (int i = 0; i < s.key_count(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%15.15s", s.ks.key_names[i]);
        write_text_at(kFirstKeyRow + i, kNameColumn, rs.prompt_colour, name, 0);
    }
    s.show_test();
    s.show_value();
    if (s.c.second_field != 0)
        show_message_at(kSecondTestRow, kNameColumn, rs.error_colour, kMsgSecondTestHeld);
}

// The F7 and F5 labels for the part being typed; the bar is drawn again
// when one changed.
void label_for_part(const KeyScreen& s, bool on_test) {
    bool changed = false;
    // Leaves a label that already reads as wanted untouched, so the bar is not drawn again each
    // time typing begins.
    auto want = [&changed](int key, const char* text) {
        const bool blank_wanted = *text == '\0';
        if (blank_wanted ? key_label_blank(key) : key_label_begins(key, text)) return;
        set_key_label(key, blank_wanted ? "            " : text);
        changed = true;
    };
    if (on_test) {
        // A coded key has already set F7 to "List", which serves the tests as well, so in that
        // case the bar stays as it is.
        if (key_label_blank(7)) {
            want(7, "List");
            want(5, "");
        }
    } else {
        want(7, s.coded ? "List" : "");
        want(5, s.date ? "Today's Date" : "");
    }
    if (changed) draw_key_bar();
}

// Types the test; 0 when the text typed is no test (it is typed again).
uint16_t edit_key_test(KeyScreen& s) {
    label_for_part(s, true);
    const uint16_t key = edit_field(s.test_text, s.row(), kTestColumn, 2, 'A', nullptr, 1);
    // These keys are handed on without judging the text, so help, the list and Esc work while the
    // test is half typed.
    if (key == keys::kF1 || key == keys::kEsc || key == keys::kF7 || is_shift_function_key(key)) return key;
    // A blank test goes back as it is; the loop then resets the line to PM with an empty value.
    if (is_blank(s.test_text, 2)) return key;
    // The 0 matches no row of the key tables, and the cursor stays on the test.
    if (find_two_letter_test(s.test_text, kTestOnKey) == nullptr) return 0;
    s.c.test = static_cast<int16_t>(test_code(s.test_text));
    return key;
}

uint16_t edit_key_value(KeyScreen& s) {
    // The definition must be read before the labels are set, since they depend on coded and date.
    s.read_key_definition();
    label_for_part(s, false);
    return edit_key_value(s.ks, s.index, static_cast<uint8_t>(s.c.test), s.value, s.width(), s.row(), kValueColumn);
}

void move_to_path(KeyScreen& s, int to) {
    const int n = s.key_count();
    // Wraps at both ends. With five paths, -1 becomes 4 and 5 becomes 0; n is added because the
    // remainder of a negative number is negative.
    s.index = ((to % n) + n) % n;
}

KeyResult KeyScreen::other_part(uint16_t&) {
    // With two parts, forward and backward come to the same thing, so all five keys run this.
    on_test = !on_test;
    return KeyResult::kStay;
}

KeyResult KeyScreen::show_part_help(uint16_t&) {
    show_help(on_test ? "FL-034" : "FL-035");
    return KeyResult::kStay;
}

KeyResult KeyScreen::pick_test(uint16_t&) {
    pick_test_name(test_text);
    // A text that is no test for a key leaves the stored test alone. The cursor stays on the test,
    // where edit_key_test judges the text again.
    if (find_two_letter_test(test_text, kTestOnKey) != nullptr) c.test = static_cast<int16_t>(test_code(test_text));
    show_test();
    return KeyResult::kStay;
}

KeyResult KeyScreen::pick_value_code(uint16_t&) {
    char name[16];
    std::snprintf(name, sizeof name, "%.15s", ks.key_names[index]);
    pick_field_code(value, definition, name);
    // A picked code may be shorter than the key, so the value is filled up to the key width again.
    pad_value();
    show_value();
    return KeyResult::kStay;
}

KeyResult KeyScreen::first_path(uint16_t&) {
    move_to_path(*this, 0);
    return KeyResult::kStay;
}

KeyResult KeyScreen::last_path(uint16_t&) {
    move_to_path(*this, key_count() - 1);
    return KeyResult::kStay;
}

KeyResult KeyScreen::path_above(uint16_t&) {
    move_to_path(*this, index - 1);
    return KeyResult::kStay;
}

KeyResult KeyScreen::path_below(uint16_t&) {
    move_to_path(*this, index + 1);
    return KeyResult::kStay;
}

template <auto Action>
constexpr auto key_act = member_action<KeyScreen, Action>;

// F7 lists the tests on the test, the codes of a coded key's value, and
// otherwise ends the dialog for the match list.
constexpr KeyRow<KeyScreen> kKeyScreenKeys[] = {
    {.key = keys::kTab, .action = key_act<&KeyScreen::other_part>},
    {.key = keys::kEnter, .action = key_act<&KeyScreen::other_part>},
    {.key = keys::kRight, .action = key_act<&KeyScreen::other_part>},
    {.key = keys::kShiftTab, .action = key_act<&KeyScreen::other_part>},
    {.key = keys::kLeft, .action = key_act<&KeyScreen::other_part>},
    {.key = keys::kF1, .action = key_act<&KeyScreen::show_part_help>},
    {.key = keys::kF7, .action = key_act<&KeyScreen::pick_test>, .page = KeyScreen::kOnTest},
    {.key = keys::kF7, .action = key_act<&KeyScreen::pick_value_code>, .page = KeyScreen::kOnValue,
     .when = KeyScreen::kCodedValue},
    {.key = keys::kF7, .action = key_act<&KeyScreen::end_with_key>},
    {.key = keys::kHome, .action = key_act<&KeyScreen::first_path>},
    {.key = keys::kEnd, .action = key_act<&KeyScreen::last_path>},
    {.key = keys::kUp, .action = key_act<&KeyScreen::path_above>},
    {.key = keys::kDown, .action = key_act<&KeyScreen::path_below>},
};

// Runs the key-path screen until a key ends it and returns that key. The criteria are written back
// whichever key it was, Esc included; the caller therefore passes a working copy and drops it when
// the dialog is given up.
uint16_t edit_key_criteria(const DeskHandles& handles, FindCriteria& c, const KeySetup& ks, DeskSide side) {
    KeyScreen s{c, ks, side};
    s.dictionary = open_dictionary(side);
    read_dialog_form(handles[kDeskControl], is_company(side) ? "KVPM16" : "KVPM15");
    // The stored path may not exist in the present key setup. Its value belonged to that key, so
    // it goes as well.
    if (c.key_number < 0 || c.key_number >= s.key_count()) {
        c.key_number = 0;
        std::memset(c.value, 0, sizeof c.value);
    }
    s.index = s.start_index = c.key_number;
    std::memcpy(s.value, c.value, kValueChars);
    s.pad_value();
    if (c.test < 1 || c.test > kStartSF) c.test = kStartPM;
    std::snprintf(s.test_text, sizeof s.test_text, "%s", test_letters(static_cast<uint8_t>(c.test)));
    // Starts with a blank F7 label, which label_for_part takes as its sign that the test's labels
    // are not up yet.
    set_key_label(7, "            ");
    show_key_criteria(s);
    s.show_second_test_mark();

    while (s.ended == 0) {
        // Kept from before the key is run, because the line to be cleared is the one the cursor
        // left.
        const int old_index = s.index;
        uint16_t key = s.on_test ? edit_key_test(s) : edit_key_value(s);
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        dispatch_dialog_key<KeyScreen>(s, kKeyScreenKeys, key, s.on_test ? KeyScreen::kOnTest : KeyScreen::kOnValue);
        // Moving to another path, or blanking the test, starts over with PM and an empty value.
        // Going from index 1 to 2 clears row 8 and puts PM on row 9. When a key has ended the
        // dialog this is skipped, so the line is stored as typed.
        if (s.ended == 0 && (s.index != old_index || is_blank(s.test_text, 2))) {
            blank_columns(kFirstKeyRow + old_index, kTestColumn, kRowBlanks);
            std::memset(s.value, 0, sizeof s.value);
            s.pad_value();
            c.test = kStartPM;
            std::snprintf(s.test_text, sizeof s.test_text, "PM");
            s.show_test();
            s.on_test = false;
            s.read_key_definition();
            s.show_second_test_mark();
        }
    }
    c.key_number = static_cast<int16_t>(s.index);
    char value[kFindValueSize] = {};
    std::memcpy(value, s.value, kValueChars);
    // The length is taken before the trim and so counts trailing blanks: "ABC" with 7 blanks gives
    // 10. Under LT, NF, SF and PM the value is then stored as "ABC"; under the other tests it
    // keeps its blanks, which place_find_start_key relies on for GT.
    c.key_length = static_cast<int16_t>(std::strlen(value));
    if (c.test == kStartLT || c.test == kStartNF || c.test == kStartSF || c.test == kStartPM) trim_right(value);
    std::memcpy(c.value, value, sizeof c.value);
    // The second test and the start key belong to the path they were set for, so neither is
    // carried to another one.
    if (s.index != s.start_index) {
        c.clear_second_test();
        std::memset(c.start_key, 0, sizeof c.start_key);
    }
    close_dictionary(s.dictionary);
    return s.ended;
}

// --- the field screen of the second test ---

enum FieldPart { kPartField = 0, kPartTest = 1, kPartValue = 2 };

// Unlike the key-path screen, this one changes the criteria as it goes: take_field, the test and
// the value write into c at once. number and test_text hold what is being typed until it is
// accepted.
struct FieldScreen : DialogEnd {
    FieldScreen(FindCriteria& c, DeskSide side, const FieldDictionary& dictionary)
        : c(c), side(side), dictionary(dictionary) {}

    FindCriteria& c;
    DeskSide side;
    const FieldDictionary& dictionary;
    int dictionary_handle = 0;
    int part = kPartField;   // the rows' page
    FieldDefinition definition{};
    char number[8] = {};
    char test_text[3] = {};
    char text_value[kFieldValueChars + 1] = {};

    int last_field() const { return dictionary.field_count - 1; }
    // A second_field of 20 or less has no entry, which also covers 0, the mark for no second test.
    // Callers must expect nullptr.
    const FieldEntry* entry() const { return c.second_field > 20 ? dictionary.field(c.second_field) : nullptr; }
    int text_length() const { return c.second_length > kFieldValueChars ? kFieldValueChars : c.second_length; }
    void read_field_definition() {
        if (const FieldEntry* e = entry()) read_definition(dictionary_handle, e->name, sizeof e->name, &definition);
    }
    // For number fields the value's bytes hold a double. It is copied out, since the byte array
    // need not be aligned for one.
    double number_value() const {
        double v;
        std::memcpy(&v, c.second_value, sizeof v);
        return v;
    }

    static constexpr uint32_t kCodedValue = key_needs::kScreenOwn;   // the field has a code list
    bool holds(uint32_t need) const { return need == kCodedValue && definition.coded == 'F'; }

    KeyResult part_before(uint16_t&);
    KeyResult part_after(uint16_t&);
    KeyResult back_to_field(uint16_t&);
    KeyResult show_part_help(uint16_t&);
    KeyResult clear_test(uint16_t&);
    KeyResult pick_test(uint16_t&);
    KeyResult pick_value_code(uint16_t&);
};

// The stored value has a different form for each type: a double for numbers, plain characters for
// the rest, so a time kept as "0930" is shown as "09:30". Times and text come back in one static
// buffer, which the next such call overwrites.
const char* shown_second_value(const FieldScreen& s) {
    static char out[48];
    const char* text = reinterpret_cast<const char*>(s.c.second_value);
    switch (s.definition.type_letter) {
        case '$':
        case '%':
        case 'N': return format_number(s.definition.width, s.definition.decimals, s.number_value());
        case 'D': return format_date(text);
        case 'P': return format_phone(text);
        case 'T': std::snprintf(out, sizeof out, "%2.2s:%2.2s", text, text + 2); return out;
        default: std::snprintf(out, sizeof out, "%.*s", kFieldValueChars, text); return out;
    }
}

void show_field_criterion(const FieldScreen& s) {
    const RunSettings& rs = run_settings();
    draw_form();
    const FieldEntry* e = s.entry();
    if (e == nullptr) return;
    char line[32];
    // Number and name go out as one text: three digits and a blank from column 4 put the name at
    // column 8, where take_field writes it as well.
    std::snprintf(line, sizeof line, "%3d %-15.15s", s.c.second_field, e->name);
    write_text_at(kFieldRow, kFieldNumberColumn, rs.data_colour, line, 0);
    write_text_at(kFieldRow, kFieldTestColumn, rs.data_colour, s.test_text, 0);
    write_text_at(kFieldRow, kFieldValueColumn, rs.data_colour, shown_second_value(s), 0);
}

void clear_field_row(int from_column) { clear_area(kFieldRow, from_column, kFieldRow, 78); }

// The letters of a stored test sum, or blanks.
void test_text_of(int sum, char out[3]) {
    // A sum without letters, such as the 0 passed by clear_test, shows as two blanks and so as a
    // test still to be typed.
    const char* letters = sum_test_letters(sum);
    std::snprintf(out, 3, "%s", letters != nullptr ? letters : "  ");
}

// Takes field `n` as the second field; false for a number out of range.
bool take_field(FieldScreen& s, int n) {
    // A number outside the dictionary drops the second test altogether, not just the number, and
    // empties the row.
    if (n < kFirstStoredField || n > s.last_field()) {
        s.c.clear_second_test();
        std::snprintf(s.test_text, sizeof s.test_text, "  ");
        clear_field_row(kFieldNumberColumn);
        return false;
    }
    // The old test and value were made for another field and perhaps another type. Typing the same
    // number again keeps both.
    if (n != s.c.second_field) {
        std::memset(s.c.second_value, 0, sizeof s.c.second_value);
        s.c.second_test = 0;
        std::snprintf(s.test_text, sizeof s.test_text, "  ");
        clear_field_row(kFieldNameColumn);
    }
    // The range test above makes this entry certain to be within the dictionary's count. Type,
    // length, decimals and offset are copied into the criteria beside the number, and they must
    // change together with it.
    const FieldEntry& e = *s.dictionary.field(n);
    s.c.second_field = static_cast<int16_t>(n);
    s.c.second_type = e.type;
    // Without the European phone setting a phone field is taken as 10 characters, whatever length
    // the dictionary gives.
    s.c.second_length = static_cast<int16_t>(e.type == kPhone && !europhon_set() ? 10 : e.length);
    s.c.second_decimals = e.decimals;
    s.c.second_offset = static_cast<int16_t>(e.offset);
    s.read_field_definition();
    char name[16];
    std::snprintf(name, sizeof name, "%-15.15s", e.name);
    write_text_at(kFieldRow, kFieldNameColumn, run_settings().data_colour, name, 0);
    return true;
}

uint16_t edit_field_number(FieldScreen& s, const char* dictionary_path) {
    std::snprintf(s.number, sizeof s.number, "%3d", s.c.second_field);
    uint16_t key = edit_field(s.number, kFieldRow, kFieldNumberColumn, 3, 'Z', nullptr, 1);
    if (key == keys::kF7) {
        // A field picked from the list is treated as if its number had been typed and Enter
        // pressed, so the loop takes it and moves on to the test. Leaving the list without a
        // choice gives 0, and the number is typed again.
        const int chosen =
            pick_dictionary_field(s.dictionary, kFirstStoredField, s.dictionary.field_count, 0, dictionary_path, true);
        show_field_criterion(s);
        if (chosen == 0) return 0;
        std::snprintf(s.number, sizeof s.number, "%3d", chosen);
        key = keys::kEnter;
    }
    return key;
}

bool leaves_back(uint16_t key) { return key == keys::kLeft || key == keys::kBackspace || key == keys::kShiftTab; }

// Keys that leave the test part without a test typed.
bool passes_test_by(uint16_t key) {
    return key == keys::kEsc || key == keys::kF10 || key == keys::kF1 || key == keys::kF7 || key == keys::kF2 ||
           key == keys::kF3 || key == keys::kF9 || key == keys::kPgUp || key == keys::kPgDn || leaves_back(key) ||
           is_shift_function_key(key);
}

uint16_t edit_field_test(FieldScreen& s) {
    const uint8_t use = field_test_use(s.c.second_type);
    for (;;) {
        const uint16_t key = edit_field(s.test_text, kFieldRow, kFieldTestColumn, 2, 'A', nullptr, 1);
        // Looked at before the key, so a valid test is stored even when the user leaves with Esc
        // or F3. A text that is no test is wiped and typed again, unless the key is one that may
        // pass by.
        if (const TwoLetterTest* t = find_two_letter_test(s.test_text, use)) {
            s.c.second_test = static_cast<int16_t>(t->sum);
            return key;
        }
        if (passes_test_by(key)) return key;
        std::snprintf(s.test_text, sizeof s.test_text, "  ");
        write_text_at(kFieldRow, kFieldTestColumn, run_settings().data_colour, s.test_text, 0);
    }
}

uint16_t edit_number_second(FieldScreen& s) {
    double v = s.number_value();
    // The definition's width is used when there is one, otherwise the field's stored length.
    const int digits = s.definition.width > 0 ? s.definition.width : s.c.second_length;
    const uint16_t key = edit_number(&v, kFieldRow, kFieldValueColumn, digits, s.definition.decimals);
    std::memcpy(s.c.second_value, &v, sizeof v);
    return key;
}

uint16_t edit_field_value(FieldScreen& s) {
    s.read_field_definition();
    // Dates, phones, times and logical values are edited directly in the criteria; numbers and
    // plain text go through a local copy.
    char* text = reinterpret_cast<char*>(s.c.second_value);
    switch (s.c.second_type) {
        case kLogical: return edit_field(text, kFieldRow, kFieldValueColumn, 1, 'C', "YN", 1);
        case kInteger:
        case kTinyInteger:
        case kNumeric:
        case kDollar:
        case kPercent: return edit_number_second(s);
        case kDate: return edit_date(text, kFieldRow, kFieldValueColumn);
        case kPhone: return edit_phone(text, kFieldRow, kFieldValueColumn);
        case kTime: return edit_time(text, kFieldRow, kFieldValueColumn);
        default: {
            // Letters the line editor has no rule for are typed as text.
            char letter = field_type_letter(s.c.second_type);
            // The line editor gets a, A, z or Z. Both c and C, and letters outside the list,
            // become A, and an alpha field is given a in any case.
            if (std::strchr("aAcCzZ", letter) == nullptr || letter == 'c' || letter == 'C') letter = 'A';
            if (s.c.second_type == kAlpha) letter = 'a';
            char buffer[kFieldValueChars + 1] = {};
            // At least one character is typed, even for a field of length 0. Zeros within that
            // length become blanks, so the editor sees a full line and not a text that ends early.
            const int n = s.text_length() > 0 ? s.text_length() : 1;
            std::memcpy(buffer, text, static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                if (buffer[i] == '\0') buffer[i] = ' ';
            const uint16_t key = edit_field(buffer, kFieldRow, kFieldValueColumn, n, letter, nullptr, 1);
            if (s.c.second_field == kRecordIdField) normalize_record_id(buffer, kFieldRow, kFieldValueColumn);
            // The whole value is cleared first, so nothing of a longer earlier value is left
            // behind the new text.
            std::memset(text, 0, sizeof s.c.second_value);
            std::memcpy(text, buffer, static_cast<size_t>(n));
            return key;
        }
    }
}

KeyResult FieldScreen::part_before(uint16_t&) {
    // Adding 2 and taking the remainder by 3 steps back without going negative: from the value to
    // the test, from the test to the field, and from the field round to the value.
    part = (part + 2) % 3;
    return KeyResult::kStay;
}

KeyResult FieldScreen::part_after(uint16_t&) {
    part = (part + 1) % 3;
    return KeyResult::kStay;
}

KeyResult FieldScreen::back_to_field(uint16_t&) {
    part = kPartField;
    return KeyResult::kStay;
}

KeyResult FieldScreen::show_part_help(uint16_t&) {
    show_help(part == kPartField ? "FL-036" : (part == kPartTest ? "FL-034" : "FL-035"));
    return KeyResult::kStay;
}

KeyResult FieldScreen::clear_test(uint16_t&) {
    c.clear_second_test();
    // The criteria now hold no test, so the letters on screen are blanked to match before the form
    // is drawn again.
    test_text_of(0, test_text);
    show_field_criterion(*this);
    part = kPartField;
    return KeyResult::kStay;
}

KeyResult FieldScreen::pick_test(uint16_t&) {
    pick_test_name(test_text);
    const TwoLetterTest* chosen = find_two_letter_test(test_text, field_test_use(c.second_type));
    if (chosen) c.second_test = static_cast<int16_t>(chosen->sum);
    show_field_criterion(*this);
    // A usable test moves the cursor on to the value; otherwise it stays on the test. The tests
    // allowed depend on the field's type, so one picked from the list can still be refused for a
    // number field.
    part = chosen ? kPartValue : kPartTest;
    return KeyResult::kStay;
}

KeyResult FieldScreen::pick_value_code(uint16_t&) {
    const FieldEntry* e = entry();
    char name[16];
    std::snprintf(name, sizeof name, "%.15s", e != nullptr ? e->name : "");
    pick_field_code(reinterpret_cast<char*>(c.second_value), definition, name);
    show_field_criterion(*this);
    return KeyResult::kStay;
}

template <auto Action>
constexpr auto field_act = member_action<FieldScreen, Action>;

// F7 lists the tests on the test, the codes of a coded field's value, and
// otherwise ends the dialog for the match list; Enter after the value
// goes back to the field's number.
constexpr KeyRow<FieldScreen> kFieldScreenKeys[] = {
    {.key = keys::kF7, .action = field_act<&FieldScreen::pick_test>, .page = kPartTest},
    {.key = keys::kF7, .action = field_act<&FieldScreen::pick_value_code>, .page = kPartValue,
     .when = FieldScreen::kCodedValue},
    {.key = keys::kF7, .action = field_act<&FieldScreen::end_with_key>},
    {.key = keys::kEnter, .action = field_act<&FieldScreen::back_to_field>, .page = kPartValue},
    {.key = keys::kBackspace, .action = field_act<&FieldScreen::part_before>},
    {.key = keys::kShiftTab, .action = field_act<&FieldScreen::part_before>},
    {.key = keys::kLeft, .action = field_act<&FieldScreen::part_before>},
    {.key = keys::kTab, .action = field_act<&FieldScreen::part_after>},
    {.key = keys::kRight, .action = field_act<&FieldScreen::part_after>},
    {.key = keys::kF1, .action = field_act<&FieldScreen::show_part_help>},
    {.key = keys::kF2, .action = field_act<&FieldScreen::clear_test>},
};

// Runs the field screen until a key ends it and returns that key. The dictionary is used in two
// ways: loaded in memory for the field entries, and open as a file for the definitions, which are
// read by name.
uint16_t edit_field_criteria(const DeskHandles& handles, FindCriteria& c, DeskSide side) {
    std::unique_ptr<FieldDictionary> dictionary(new (std::nothrow) FieldDictionary());
    if (!dictionary) {
        show_message_box(kMsgNoMemory);
        // Passes for F9, so the caller goes on with the first test alone or with the second test
        // as it stood.
        return keys::kF9;
    }
    read_dialog_form(handles[kDeskControl], is_company(side) ? "KVPM13" : "KVPM14");
    load_field_dictionary(*dictionary, dictionary_file(side), check_file_error);
    FieldScreen s(c, side, *dictionary);
    s.dictionary_handle = open_dictionary(side);
    const char* path = join_path(run_settings().data_dir, dictionary_file(side));
    char dictionary_path[kPathSize + 1];
    std::snprintf(dictionary_path, sizeof dictionary_path, "%s", path);
    // A stored field that is no longer in the dictionary cannot be tested, so its test is dropped
    // before it is shown.
    if (c.second_field > 20 && s.entry() == nullptr) c.clear_second_test();
    test_text_of(c.second_test, s.test_text);
    s.read_field_definition();
    show_field_criterion(s);

    while (s.ended == 0) {
        uint16_t key = 0;
        if (s.part == kPartField) {
            key = edit_field_number(s, dictionary_path);
            // Apart from the keys named here, each key first takes the number typed, so leaving
            // with F3 or PgDn keeps the field. Enter, Tab and Right then go on to the test, but
            // only if the number was valid; the continue keeps Tab and Right from moving a second
            // time through the key table.
            if (key != 0 && key != keys::kEsc && key != keys::kF10 && key != keys::kF1 && !is_shift_function_key(key)) {
                if (take_field(s, std::atoi(s.number)) && (key == keys::kEnter || key == keys::kTab ||
                                                            key == keys::kRight)) {
                    s.part = kPartTest;
                    continue;
                }
            }
        } else if (s.part == kPartTest) {
            key = edit_field_test(s);
            // With a test in place, a key that has no other meaning on this part leads to the
            // value.
            if (c.second_test != 0 && !passes_test_by(key)) {
                s.part = kPartValue;
                continue;
            }
        } else {
            key = edit_field_value(s);
        }
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        dispatch_dialog_key<FieldScreen>(s, kFieldScreenKeys, key, s.part);
    }
    close_dictionary(s.dictionary_handle);
    return s.ended;
}

}  // namespace

void FindCriteria::clear_second_test() {
    // second_field is the member the screens look at: 0 there means that there is no second test.
    second_test = second_field = second_type = second_length = second_decimals = second_offset = 0;
    std::memset(second_value, 0, sizeof second_value);
}

DeskFinds& desk_finds() { return g_finds; }
void reset_desk_finds() { g_finds = DeskFinds(); }

// Sets where the reading in key order begins, which depends on the test. It must run after the
// value is final, since it works from the stored value with whatever trailing blanks that kept.
void place_find_start_key(FindCriteria& c) {
    std::memset(c.start_key, 0, sizeof c.start_key);
    std::memcpy(c.start_key, c.value, strnlen(c.value, sizeof c.value));
    switch (c.test) {
        case kStartNE:
        case kStartLT:
        case kStartLE:
        case kStartNF:
        // These tests can be met by keys that sort before the value, so the start key becomes
        // blanks, at the low end of the printable characters.
        case kStartSF: std::memset(c.start_key, ' ', kStartBlanks); break;
        case kStartGT: {
            const size_t n = std::strlen(c.start_key);
            // Raises the last character by one to begin just past the value. "ABC" padded to 10
            // characters becomes "ABC", six blanks and "!", which lies behind the key "ABC" but
            // still before "ABCD". The default case starts at the value itself.
            if (n > 0) c.start_key[n - 1] = static_cast<char>(static_cast<unsigned char>(c.start_key[n - 1]) + 1);
            break;
        }
        default: break;
    }
}

uint16_t enter_find_criteria(const DeskHandles& handles, FindCriteria pair[2], int* changed, const KeySetup& key_setup,
                             DeskSide side) {
    const KeySetup ks = key_setup;
    // Both screens work on a copy of the entry stored last, so the pair stays as it was unless the
    // dialog ends in a find or a browse.
    FindCriteria work = pair[g_finds.last_stored];
    uint16_t key = edit_key_criteria(handles, work, ks, side);
    // F3 switches between the screens with the same working copy, so what was set on one is still
    // there on the other. Any other ending key leaves the loop from either screen.
    while (key == keys::kF3) {
        key = edit_field_criteria(handles, work, side);
        if (key == keys::kF3) key = edit_key_criteria(handles, work, ks, side);
    }
    // While the browse entry walks a selection it must not be replaced by key criteria, so PgDn,
    // PgUp and F9 all turn into a find.
    if (pair[kBrowseEntry].kind == kWalkSelection && (key == keys::kPgDn || key == keys::kPgUp || key == keys::kF9))
        key = keys::kF7;
    if (key == keys::kF9) {
        const uint16_t answer = show_message_box(kMsgFindBrowseQuestion);
        if (answer == keys::kEsc) return keys::kEsc;
        // F chooses browsing; any other answer except Esc chooses the match list.
        key = (answer == 'F' || answer == 'f') ? keys::kPgDn : keys::kF7;
    }
    // Esc and PgUp end here with the pair and last_stored untouched.
    if (key != keys::kF7 && key != keys::kPgDn) return 0;
    g_finds.last_stored = key == keys::kPgDn ? kBrowseEntry : kFindEntry;
    place_find_start_key(work);
    if (key == keys::kF7) *changed = 1;
    // The working copy may come from the other entry of the pair and would bring that entry's kind
    // along, so the target's own kind is kept and put back after the copy.
    const int16_t kind = pair[g_finds.last_stored].kind;
    pair[g_finds.last_stored] = work;
    pair[g_finds.last_stored].kind = kind;
    // Taken from the find entry even when the browse entry was just stored. Path 3 gives '3'; one
    // character holds the number only up to path 9.
    desk_settings().find_key_digit = static_cast<char>('0' + pair[kFindEntry].key_number);
    return key;
}
