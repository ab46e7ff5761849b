// The criterion editor: 29 cursor places (the two expression lines, then a
// field number, a test and a value on each condition row of the page), the
// keys that move, insert, delete and list, and the check of the expression
// before it may end.
#include "desk/reports/criterion_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desk/field_picker.h"
#include "lib/dates/display_formats.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_statuses.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_layout.h"
#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/keyboard/key_table.h"
#include "lib/messages/messages.h"
#include "lib/picklist/pick_list.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Edits an expression and its lettered conditions directly in the caller's ReportCriteria.
// edit_report_criterion loops: edit_position picks the editor for the cursor's place and returns
// the key that ended it, or 0 when it only moved the cursor, and kCriterionKeys turns the key into
// an action of CriterionEditor. The field number governs the rest of its row: its dictionary type
// decides the tests allowed and how the value bytes are stored, so a new number wipes the test and
// value. The same drawing routines serve show_report_criteria, which shows without editing.
constexpr int kExpressionRow = 7;
constexpr int kExpressionColumn = 12;
constexpr int kExpressionLine = 67;
constexpr int kFirstConditionRow = 10;
constexpr int kLetterColumn = 6;
constexpr int kNumberColumn = 9;
constexpr int kTestColumn = 29;
constexpr int kValueColumn = 35;
constexpr int kValueWidth = 24;
constexpr int kPages = 3;
// Key labels are counted from 0 for F1, so F7 is entry 6, just as finish looks at entry 4 for F5.
constexpr int kF7Label = 6;
// Padded with blanks because kFormLabelWidth bytes are copied from it whatever the length of the
// word.
constexpr char kListLabel[] = "List        ";
// 35 - 9 + 24 = 50 columns, from the field number to the end of the value. Rows are written at
// this full width so that a shorter text wipes a longer one.
constexpr int kRowText = kValueColumn - kNumberColumn + kValueWidth;

// The entry of a field the conditions may use (12 to limit - 1), or nullptr.
const FieldEntry* allowed_field(const FieldDictionary& dictionary, int n, int limit) {
    return n >= kFirstActivityField && n < limit ? dictionary.field(n) : nullptr;
}

// Types that take the comparison tests only and start from EQ; the rest may also use SF, PM and NF
// and start from PM.
bool number_type(int type) { return type == kInteger || type == kNumeric || type == kDollar || type == kPercent; }

// The value bytes have no type of their own, so they can be read only through the field's entry.
// This must agree with the way edit_value stores them.
std::string value_text(const ConditionLine& line, const FieldEntry& entry) {
    char text[40];
    switch (entry.type) {
        case kInteger: case kNumeric: case kDollar: case kPercent: case kTinyInteger: case kZoned: {
            double v = 0;
            std::memcpy(&v, line.value, sizeof v);
            return format_number(std::min<int>(entry.length, kValueWidth), entry.decimals, v);
        }
        case kDate: {
            char date[9] = {};
            std::memcpy(date, line.value, 8);
            return format_date(date);
        }
        case kPhone: return format_phone(reinterpret_cast<const char*>(line.value));
        case kTime:
            // Four characters without a colon are stored: "0930" is shown as "09:30".
            std::snprintf(text, sizeof text, "%2.2s:%2.2s", reinterpret_cast<const char*>(line.value),
                          reinterpret_cast<const char*>(line.value) + 2);
            return text;
        default: {
            // The value may fill its width without a terminator, so the length is bounded by the
            // field's length and by the 24 columns.
            const int n = std::min<int>(entry.length, kValueWidth);
            return std::string(reinterpret_cast<const char*>(line.value), strnlen(reinterpret_cast<const char*>(line.value), n));
        }
    }
}

// Number 0 leaves the row blank but for its letter. A number that is not allowed is shown with the
// invalid text and its test, while the value is held back because no type is known for it.
void show_condition_row(const ConditionLine& line, int index, int row, const FieldDictionary& dictionary, int limit) {
    const RunSettings& rs = run_settings();
    char letter[2] = {static_cast<char>('A' + index), 0};
    write_text_at(row, kLetterColumn, rs.prompt_colour, letter, 0);
    std::string text(kRowText, ' ');
    const FieldEntry* entry = allowed_field(dictionary, line.field_number, limit);
    if (line.field_number != 0) {
        char head[40];
        const bool valid = entry != nullptr;
        // The widths add up to the screen columns: 3 + 1 + 15 + 1 = 20 puts the test at 9 + 20 =
        // 29, and 2 + 4 more give 26, which puts the value at 35.
        std::snprintf(head, sizeof head, "%3d %-15.15s %2.2s    ", line.field_number,
                      valid ? entry->name : "Invalid Field #", line.test[0] != 0 ? line.test : "  ");
        text.replace(0, std::strlen(head), head);
        if (valid && line.test[0] != 0 && line.test[0] != ' ') {
            const std::string v = value_text(line, *entry);
            // Cut to 24 characters so that the replacement cannot make the row longer than its 50
            // columns.
            text.replace(kValueColumn - kNumberColumn, std::min<size_t>(v.size(), kValueWidth), v.substr(0, kValueWidth));
        }
    }
    write_text_at(row, kNumberColumn, rs.data_colour, text.c_str(), 0);
}

void show_page(const ReportCriteria& c, int first, const FieldDictionary& dictionary, int limit) {
    const RunSettings& rs = run_settings();
    for (int line = 0; line < 2; ++line) {
        char text[kExpressionLine + 1];
        // The expression is one array cut into pieces of 67, the second starting at offset 67. A
        // full piece has no terminator, hence strnlen before the string is made.
        std::snprintf(text, sizeof text, "%-67.67s", std::string(c.expression + line * kExpressionLine,
                                                                 strnlen(c.expression + line * kExpressionLine, kExpressionLine)).c_str());
        write_text_at(kExpressionRow + line, kExpressionColumn, rs.data_colour, text, 0);
    }
    for (int r = 0; r < kConditionsPerPage; ++r) {
        const int index = first + r;
        const int row = kFirstConditionRow + r;
        if (index >= kConditionLines) {
            // The last page can have more rows than conditions. These are blanked from the letter
            // column on, 50 + 9 - 6 = 53 columns, to remove what another page left there.
            write_text_at(row, kLetterColumn, rs.data_colour, std::string(kRowText + kNumberColumn - kLetterColumn, ' ').c_str(), 0);
            continue;
        }
        show_condition_row(c.conditions[index], index, row, dictionary, limit);
    }
}

// The coded mark of a field's own record, and the description a list of
// its code file shows: 20 characters at +12, or 30 at +9 in P5.DAT.
bool definition_coded(const FieldDefinition& d) { return d.coded == 'F' || d.coded == 'f'; }

ListDescriptor code_list_of(const FieldDefinition& d) {
    const std::string file(field_text(d.code_file));
    const std::string prefix(field_text(d.code_prefix));
    const bool definitions = file == "P5.DAT";
    return make_list_descriptor(file.c_str(), prefix.c_str(), definitions ? 9 : 12, definitions ? 30 : 20);
}

// The editor's state and its keys.
struct CriterionEditor {
    // The caller's own record: there is no copy to go back to, so after Esc it still holds what
    // was typed, and the caller decides whether to store it.
    ReportCriteria& c;
    const FieldDictionary& dictionary;
    int limit;
    int ddb = 0;                // DDB.SYS, for the coded mark of a field
    int page = 0;
    // 0 and 1 are the expression lines; from 2 on, each condition row takes three places for
    // number, test and value. Place 9 gives (9 - 2) / 3 = 2, the third row, and 7 % 3 = 1, its
    // test.
    int position = 0;
    bool backward = false;      // the last move went back

    // This and the helpers down to line() make sense only from position 2 on; callers test for the
    // expression lines first.
    int condition() const { return page * kConditionsPerPage + (position - 2) / 3; }
    int row() const { return kFirstConditionRow + (position - 2) / 3; }
    int part() const { return (position - 2) % 3; }
    ConditionLine& line() { return c.conditions[condition()]; }
    void redraw() { show_page(c, page * kConditionsPerPage, dictionary, limit); }
    void redraw_row() { show_condition_row(line(), condition(), row(), dictionary, limit); }

    // Wraps round within the current page and never turns it; only page_change and remove set the
    // page.
    void move_to(int p) {
        if (p < 0) p = kCriteriaPositions - 1;
        if (p >= kCriteriaPositions) p = 0;
        position = p;
        // Past the last condition of the third page: back to the expression.
        if (position >= 2 && condition() >= kConditionLines) position = 0;
    }

    KeyResult next(uint16_t&) {
        backward = false;
        move_to(position + 1);
        return KeyResult::kStay;
    }
    // Steps down over places whose condition does not exist. move_to would send those to the
    // expression, so going back from place 0 on the last page would never reach its final
    // condition.
    KeyResult previous(uint16_t&) {
        backward = true;
        int p = position - 1;
        if (p < 0) p = kCriteriaPositions - 1;
        while (p >= 2 && page * kConditionsPerPage + (p - 2) / 3 >= kConditionLines) --p;
        position = p;
        return KeyResult::kStay;
    }
    // From the first row (places 2 to 4) Up goes to the second expression line; elsewhere it keeps
    // the column, as from 7 to 4. On the expression lines Up and Down act as a single step.
    KeyResult row_up(uint16_t& key) { return position < 2 ? previous(key) : (move_to(position < 5 ? 1 : position - 3), KeyResult::kStay); }
    KeyResult row_down(uint16_t& key) { return position < 2 ? next(key) : (move_to(position + 3), KeyResult::kStay); }
    KeyResult page_change(uint16_t& key) {
        // PgUp adds 2 modulo 3 rather than subtracting 1, which keeps the page from going
        // negative: page 0 goes to (0 + 2) % 3 = 2.
        page = (page + (key == keys::kPgDn ? 1 : kPages - 1)) % kPages;
        position = 2;
        redraw();
        return KeyResult::kStay;
    }
    KeyResult help(uint16_t&) {
        const char* id = position < 2 ? "FL-068" : part() == 0 ? "FL-036" : part() == 1 ? "FL-034" : "FL-067";
        show_help(id);
        return KeyResult::kStay;
    }
    // On an expression line everything goes, conditions included. On a row only that condition
    // goes: the later ones move up and take the previous letter, while the expression text stays
    // as typed.
    KeyResult remove(uint16_t&) {
        if (position < 2) {
            std::memset(c.expression, ' ', sizeof c.expression);
            std::memset(c.conditions, 0, sizeof c.conditions);
            page = 0;
            position = 0;
        } else {
            const int i = condition();
            std::memmove(&c.conditions[i], &c.conditions[i + 1], sizeof(ConditionLine) * (kConditionLines - 1 - i));
            std::memset(&c.conditions[kConditionLines - 1], 0, sizeof(ConditionLine));
        }
        redraw();
        return KeyResult::kStay;
    }
    // Opens an empty row at the cursor by moving this condition and those after it down one
    // letter. The last condition drops off the end, and the expression text is not changed.
    KeyResult insert(uint16_t&) {
        if (position < 2) return KeyResult::kStay;
        const int i = condition();
        std::memmove(&c.conditions[i + 1], &c.conditions[i], sizeof(ConditionLine) * (kConditionLines - 1 - i));
        std::memset(&c.conditions[i], 0, sizeof(ConditionLine));
        redraw();
        return KeyResult::kStay;
    }
    // The fields F7 offers: the activity fields, or with a limit above
    // them the answer to message 396 chooses them or the contact fields.
    // False when the answer was neither.
    bool listed_fields(int& first, int& end) const {
        first = kFirstActivityField;
        end = std::min(limit, kFirstStoredField);
        // With a limit that does not reach the stored contact fields there is nothing to choose
        // between, so no question is asked.
        if (limit <= kFirstStoredField) return true;
        const int answer = std::toupper(show_message_box(kMsgFieldListQuestion) & 0xff);
        if (answer == 'A') return true;
        if (answer != 'C') return false;
        first = kFirstStoredField;
        end = std::min<int>(limit, dictionary.field_count);
        return true;
    }
    KeyResult list_fields() {
        int first = 0, end = 0;
        if (!listed_fields(first, end)) return KeyResult::kStay;
        const int n = pick_dictionary_field(dictionary, first, end, 0, kContactDictionaryFile, false);
        redraw();
        // Picking nothing, or the number already there, keeps the test and value. Another number
        // clears the whole condition first, since its value bytes may mean something else under
        // the new type.
        if (n != 0 && n != line().field_number) {
            std::memset(&line(), 0, sizeof(ConditionLine));
            line().field_number = static_cast<int16_t>(n);
            redraw_row();
            move_to(position + 1);
        }
        return KeyResult::kStay;
    }
    // The codes of a coded field's code file; the cursor then moves on.
    KeyResult list_codes() {
        const FieldEntry* entry = dictionary.field(line().field_number);
        // Without DDB.SYS there is no telling whether the field is coded, so F7 does nothing here
        // and the cursor stays.
        if (entry == nullptr || ddb == 0) return KeyResult::kStay;
        FieldDefinition definition{};
        const int16_t st = read_field_definition(ddb, entry->name, sizeof entry->name, definition);
        if (check_file_error("read", ddb, st) != 0 || !definition_coded(definition)) return KeyResult::kStay;
        const ListDescriptor d = code_list_of(definition);
        const int width = std::min<int>(entry->length, kValueWidth);
        char value[kValueWidth + 1] = {};
        std::memcpy(value, line().value, static_cast<size_t>(width));
        // The list gets the value padded with blanks to the field's width. Only Enter writes the
        // choice back; after another key the condition is as before, though the cursor still moves
        // on.
        for (int i = 0; i < width; ++i)
            if (value[i] == '\0') value[i] = ' ';
        char title[sizeof entry->name + 1] = {};
        std::memcpy(title, entry->name, sizeof entry->name);
        uint16_t key = 0;
        pick_from_list(&d, value, &key, width, title);
        if (key == keys::kEnter) {
            std::memset(line().value, 0, sizeof line().value);
            std::memcpy(line().value, value, static_cast<size_t>(width));
        }
        redraw();
        move_to(position + 1);
        return KeyResult::kStay;
    }
    KeyResult list(uint16_t&) {
        if (position < 2) return KeyResult::kStay;
        if (part() == 0) return list_fields();
        if (part() == 2) return list_codes();
        return KeyResult::kStay;
    }
    // F5 ends the editor only where the form labels that key, and on the two forms named here Home
    // goes to the expression instead of ending. Otherwise the expression must be accepted first.
    // F3 is changed to F10 through the reference, so callers see one key for both.
    KeyResult finish(uint16_t& key) {
        const FormDefinition* form = current_form();
        if (key == keys::kF5 && (form == nullptr || field_is_blank(form->key_labels[4], kFormLabelWidth)))
            return KeyResult::kStay;
        if (key == keys::kHome && form != nullptr &&
            (std::strncmp(form->form_id, "OPFM31", 6) == 0 || std::strncmp(form->form_id, "OPFMDC", 6) == 0)) {
            position = 0;
            return KeyResult::kStay;
        }
        if (!criteria_expression_accepted(c)) return KeyResult::kStay;
        if (key == keys::kF3) key = keys::kF10;
        return KeyResult::kLeave;
    }
    // Esc skips the check of the expression, so a record left this way may hold one that would not
    // be accepted.
    KeyResult leave(uint16_t&) { return KeyResult::kLeave; }
};

template <auto Action>
constexpr auto act = member_action<CriterionEditor, Action>;

constexpr KeyRow<CriterionEditor> kCriterionKeys[] = {
    {.key = keys::kEsc, .action = act<&CriterionEditor::leave>},
    {.key = keys::kTab, .action = act<&CriterionEditor::next>},
    {.key = keys::kEnter, .action = act<&CriterionEditor::next>},
    {.key = keys::kRight, .action = act<&CriterionEditor::next>},
    {.key = keys::kShiftTab, .action = act<&CriterionEditor::previous>},
    {.key = keys::kBackspace, .action = act<&CriterionEditor::previous>},
    {.key = keys::kLeft, .action = act<&CriterionEditor::previous>},
    {.key = keys::kUp, .action = act<&CriterionEditor::row_up>},
    {.key = keys::kDown, .action = act<&CriterionEditor::row_down>},
    {.key = keys::kPgUp, .action = act<&CriterionEditor::page_change>},
    {.key = keys::kPgDn, .action = act<&CriterionEditor::page_change>},
    {.key = keys::kF1, .action = act<&CriterionEditor::help>},
    {.key = keys::kF2, .action = act<&CriterionEditor::remove>},
    {.key = keys::kF4, .action = act<&CriterionEditor::insert>},
    {.key = keys::kF7, .action = act<&CriterionEditor::list>},
    {.key = keys::kF10, .action = act<&CriterionEditor::finish>},
    {.key = keys::kF3, .action = act<&CriterionEditor::finish>},
    {.key = keys::kF5, .action = act<&CriterionEditor::finish>},
    {.key = keys::kHome, .action = act<&CriterionEditor::finish>},
};

// The keys that leave a test without checking it.
bool keeps_test(uint16_t key) {
    // edit_test returns on these before it copies the typed text, so the condition keeps the test
    // it had.
    return key == keys::kF1 || key == keys::kF2 || key == keys::kF7 || key == keys::kEsc || key == keys::kLeft ||
           key == keys::kBackspace || key == keys::kUp || key == keys::kHome;
}

uint16_t edit_expression(CriterionEditor& e) {
    char* line = e.c.expression + e.position * kExpressionLine;
    // The field is edited as fixed-width text in the record itself, so zero bytes become blanks
    // first and remain so afterwards.
    for (int i = 0; i < kExpressionLine; ++i)
        if (line[i] == '\0') line[i] = ' ';
    return edit_line(line, kExpressionRow + e.position, kExpressionColumn, kExpressionLine, kExpressionLine, 'A', nullptr, 1);
}

uint16_t edit_field_number(CriterionEditor& e) {
    ConditionLine& line = e.line();
    char text[8];
    std::snprintf(text, sizeof text, "%3d", line.field_number % 1000);
    if (line.field_number == 0) std::memcpy(text, "   ", 3);
    const uint16_t key = edit_line(text, e.row(), kNumberColumn, 3, 3, 'Z', nullptr, 1);
    const int number = std::atoi(text);
    // Blanks read as 0, so emptying the number clears the condition. The same number typed again
    // keeps test and value. Whether the number is allowed is not tested here: the row shows it as
    // invalid and edit_position brings the cursor back to it.
    if (number != line.field_number) {
        std::memset(&line, 0, sizeof line);
        line.field_number = static_cast<int16_t>(number);
    }
    e.redraw_row();
    return key;
}

// 0 when the test is not allowed for the field's type.
bool test_allowed(const char* test, int type) {
    static const char* const kNumberTests = "EQ/NE/GT/LT/GE/LE/";
    static const char* const kOtherTests = "EQ/NE/GT/LT/GE/LE/SF/PM/NF/";
    const char* list = number_type(type) ? kNumberTests : kOtherTests;
    // Each entry is two letters and a slash, so steps of 3 land on the start of the next test and
    // finally on the terminator.
    for (const char* p = list; *p != '\0'; p += 3)
        if (p[0] == test[0] && p[1] == test[1]) return true;
    return false;
}

// An empty test is preset in the record before editing. Typing blanks over it clears the whole
// condition, while a test the type does not allow is blanked and asked for again, so the loop ends
// only with a key that may be passed on.
uint16_t edit_test(CriterionEditor& e, const FieldEntry& entry) {
    ConditionLine& line = e.line();
    if (line.test[0] == 0 || line.test[0] == ' ') std::memcpy(line.test, number_type(entry.type) ? "EQ" : "PM", 2);
    for (;;) {
        char text[3] = {line.test[0], line.test[1], 0};
        const uint16_t key = edit_line(text, e.row(), kTestColumn, 2, 2, 'A', nullptr, 1);
        if (keeps_test(key)) return key;
        if (text[0] == ' ' && text[1] == ' ') {
            std::memset(&line, 0, sizeof line);
            e.redraw_row();
            return key;
        }
        if (test_allowed(text, entry.type)) {
            std::memcpy(line.test, text, 2);
            e.redraw_row();
            return key;
        }
        std::memcpy(line.test, "  ", 2);
    }
}

// Stores the value in the form its type needs: eight characters for a date, one for a logical,
// twenty for a phone, a double for a number, four for a time, and blank-padded text for the rest.
// value_text has to be kept in step with it.
uint16_t edit_value(CriterionEditor& e, const FieldEntry& entry) {
    ConditionLine& line = e.line();
    const int row = e.row();
    uint16_t key = 0;
    if (entry.type == kDate) {
        char date[9] = {};
        std::memcpy(date, line.value, 8);
        key = edit_condition_date(date, row, kValueColumn);
        std::memcpy(line.value, date, 8);
    } else if (entry.type == kLogical) {
        char text[2] = {line.value[0] == 0 ? ' ' : static_cast<char>(line.value[0]), 0};
        key = edit_line(text, row, kValueColumn, 1, 1, 'C', "YN", 1);
        std::memset(line.value, 0, sizeof line.value);
        line.value[0] = static_cast<unsigned char>(text[0]);
    } else if (entry.type == kPhone) {
        char phone[kConditionValueSize] = {};
        std::memcpy(phone, line.value, 20);
        key = edit_phone(phone, row, kValueColumn);
        std::memcpy(line.value, phone, 20);
    } else if (number_type(entry.type) || entry.type == kTinyInteger) {
        double v = 0;
        // The value is a byte array that need not be aligned for a double, so it is copied out and
        // back, not read through a cast pointer.
        std::memcpy(&v, line.value, sizeof v);
        key = edit_number(&v, row, kValueColumn, std::min<int>(entry.length, kValueWidth), entry.decimals);
        std::memcpy(line.value, &v, sizeof v);
    } else if (entry.type == kTime) {
        key = edit_time(reinterpret_cast<char*>(line.value), row, kValueColumn);
    } else {
        const int width = entry.type == kInternationalPhone ? 20 : std::min<int>(entry.length, kValueWidth);
        char text[kValueWidth + 1] = {};
        std::memcpy(text, line.value, width);
        for (int i = 0; i < width; ++i)
            if (text[i] == '\0') text[i] = ' ';
        key = edit_line(text, row, kValueColumn, width, width, entry.type == kUpperAlpha ? 'A' : 'a', nullptr, 1);
        // Bytes beyond the width are zeroed, so nothing of a longer earlier value stays behind the
        // text.
        std::memset(line.value, 0, sizeof line.value);
        std::memcpy(line.value, text, width);
    }
    e.redraw_row();
    return key;
}

uint16_t edit_position(CriterionEditor& e) {
    if (e.position < 2) return edit_expression(e);
    if (e.part() == 0) return edit_field_number(e);
    const ConditionLine& line = e.line();
    const FieldEntry* entry = allowed_field(e.dictionary, line.field_number, e.limit);
    if (entry == nullptr) {
        // A field that is not allowed keeps the cursor on its number.
        if (line.field_number != 0 || e.backward) e.position -= e.part();
        else e.move_to(e.position + 3 - e.part());
        e.backward = false;
        return 0;
    }
    if (e.part() == 1) return edit_test(e, *entry);
    // A value without a test means nothing, so the cursor goes to the test, where edit_test
    // presets one.
    if (line.test[0] == 0 || line.test[0] == ' ') {
        e.position -= 1;
        return 0;
    }
    return edit_value(e, *entry);
}

}  // namespace

void show_report_criteria(const char* expression, const ConditionLine* conditions, int first,
                          const FieldDictionary& dictionary) {
    // show_page takes a whole record, so one is made up with just the two parts it reads. Both
    // pointers must therefore lead to full arrays, not just to the conditions in use.
    ReportCriteria c{};
    std::memcpy(c.expression, expression, sizeof c.expression);
    std::memcpy(c.conditions, conditions, sizeof c.conditions);
    show_page(c, first, dictionary, kDeskCriteriaFieldLimit);
}

// Returns the key that ended the editing, Esc or one that finish let through, for the caller to
// act on. The cursor starts on the first expression line.
uint16_t edit_report_criterion(ReportCriteria& criteria, const FieldDictionary& dictionary, int limit) {
    CriterionEditor e{.c = criteria, .dictionary = dictionary, .limit = limit};
    e.redraw();
    const int16_t st = open_file(&e.ddb, join_path(run_settings().data_dir, kContactDictionaryFile), kModeReadOnly);
    const bool opened_here = check_file_error("open ddb", e.ddb, st) == 0;
    // DDB.SYS found open already is used but left open at the end. If it cannot be opened the
    // editor still works, with only the code lists missing.
    if (st != 0 && st != kAlreadyOpen) e.ddb = 0;
    FormDefinition* form = current_form();
    char form_label[kFormLabelWidth] = {};
    // The label belongs to the caller's form, which is still the current one; it is saved here and
    // put back after the loop.
    if (form != nullptr) std::memcpy(form_label, form->key_labels[kF7Label], kFormLabelWidth);
    uint16_t key = 0;
    for (;;) {
        // The F7 label: "List" on a field number and a test, blank elsewhere.
        if (form != nullptr) {
            const bool listing = e.position >= 2 && e.part() < 2;
            std::memcpy(form->key_labels[kF7Label], listing ? kListLabel : "            ", kFormLabelWidth);
            draw_key_bar();
        }
        key = edit_position(e);
        // Only the cursor moved, so there is no key to act on; going round again sets the F7 label
        // for the new place and edits there.
        if (key == 0) continue;
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        if (dispatch_key<CriterionEditor>(e, kCriterionKeys, key) == KeyResult::kLeave) break;
    }
    if (form != nullptr) {
        std::memcpy(form->key_labels[kF7Label], form_label, kFormLabelWidth);
        draw_key_bar();
    }
    if (opened_here) close_file(e.ddb);
    return key;
}
