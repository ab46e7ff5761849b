// Editing a form: one value of one field by its type with help, the F7
// list and validation (edit_form_field), and the loop over the fields
// with the movement table and the F7 label of coded fields (edit_form).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_types.h"
#include "lib/edit/line_editor.h"
#include "lib/edit/text_block.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kLabelRow = 23;
constexpr int kLabelColumn = 20;
constexpr char kTextTypeLetters[] = "aAcCCZ";   // type 4 (logical) edits as C with " YN"

MultiValueEditor g_repeating = nullptr;
MultiValueEditor g_text_window = nullptr;

std::string id_text(const char* id) { return std::string(id, strnlen(id, kFormHelpIdWidth)); }

template <typename T>
T stored(const unsigned char* value) {
    T v{};
    std::memcpy(&v, value, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char* value, T v) {
    std::memcpy(value, &v, sizeof v);
}

uint16_t edit_integer(FormField* f, unsigned char* value, int row, int column) {
    double lowest = 0, highest = 0;
    integer_type_range(f->type, &lowest, &highest);
    double d = f->type == kInteger ? stored<int16_t>(value) : value[0];
    const uint16_t key = edit_number_in_range(&d, row, column, f->length, 0, lowest, highest);
    if (f->type == kInteger) store(value, static_cast<int16_t>(d));
    else value[0] = static_cast<unsigned char>(static_cast<int>(d));
    return key;
}

uint16_t edit_real(unsigned char* value, int row, int column, int digits, int decimals) {
    double d = stored<double>(value);
    const uint16_t key = edit_number(&d, row, column, digits, decimals);
    store(value, d);
    return key;
}

// One pass of the type's editor over the value.
uint16_t edit_by_type(FormField* f, unsigned char* value, int row, int column, int echo) {
    auto* text = reinterpret_cast<char*>(value);
    const int width = static_cast<int>(field_text_size(f));
    switch (f->type) {
    case kAlpha: case kUpperAlpha: case kAllowedChars: case kUpperAllowedChars: case kLogical: case kZoned:
        return edit_line(text, row, column, f->length, width, kTextTypeLetters[f->type],
                         f->type == kLogical ? " YN" : "", echo);
    case kInteger: case kTinyInteger: return edit_integer(f, value, row, column);
    case kNumeric: return edit_real(value, row, column, f->length, f->width);
    case kDollar: case kPercent:
        f->width = 2;   // lasts until the form is read again
        return edit_real(value, row, column, f->length, 2);
    case kDate: return edit_date(text, row, column);
    case kPhone:
        if (europhon_set()) return edit_field(text, row, column, 20, 'A', "", echo);
        return edit_phone(text, row, column);
    case kInternationalPhone: case kScreenInternationalPhone: return edit_field(text, row, column, 20, 'A', "", echo);
    case kTime: return edit_time(text, row, column);
    case kMultiLineText: return edit_text_block(text, std::max<int>(f->line_count, 1), f->length, column, row);
    default: return edit_line(text, row, column, f->length, f->length, 'a', "", echo);
    }
}

bool help_label_set(uint16_t key) {
    const FormDefinition* form = current_form();
    const int n = key_difference(key, keys::kShiftF1);
    return form != nullptr && n >= 0 && n < kFormKeys && !field_is_blank(form->key_labels[n], kFormLabelWidth);
}

void draw_f7_label() {
    const FormDefinition* form = current_form();
    if (form == nullptr) return;
    char label[kKeyLabelShown + 1];
    shown_key_label(form->key_labels[6], label);
    char shown[kFormLabelWidth + 1];
    std::snprintf(shown, sizeof shown, "%-12.12s", label);
    write_text_at(kLabelRow, kLabelColumn, run_settings().frame_colour, shown, 0);
}

int first_in_order(const std::vector<FormField*>& fs, int from, int to, auto&& wanted) {
    for (int i = from; i <= to; ++i)
        if (wanted(*fs[static_cast<size_t>(i)])) return i;
    return -1;
}

int last_in_order(const std::vector<FormField*>& fs, int from, int to, auto&& wanted) {
    for (int i = to; i >= from; --i)
        if (wanted(*fs[static_cast<size_t>(i)])) return i;
    return -1;
}

}  // namespace

void set_multi_value_editors(MultiValueEditor repeating, MultiValueEditor text_window) {
    g_repeating = repeating;
    g_text_window = text_window;
}

namespace {

// One value's edit for the key table of the keys that end the editor.
struct FieldEdit {
    FormField* field;
    unsigned char* value;
    int row;
    int column;
    int echo;

    bool check(uint32_t, uint16_t) { return true; }
};

// The field's validation: false (the value is edited again) when it fails.
bool value_passes(FormField* field, unsigned char* value) {
    switch (field->validation) {
    case kCheckCode: return show_code_description(field, value, 0, nullptr) == 1;
    case kShowCode: show_code_description(field, value, 0, nullptr); return true;
    case kCheckList: case kCheckListReturn: return check_value_in_list(field, value) == 1;
    case kCheckRange: case kCheckRangeReturn: return check_value_in_range(field, value) == 1;
    default: return true;
    }
}

// A field without a page says so rather than doing nothing.
KeyResult show_field_help(FieldEdit& e, uint16_t&) {
    if (show_help(id_text(e.field->help_id).c_str()) == 0) show_message_box(kMsgNoFieldHelp);
    return KeyResult::kStay;
}

KeyResult leave_unchecked(FieldEdit&, uint16_t&) { return KeyResult::kLeave; }

// The list chooses the value; the edit ends with Enter when it did (0 when
// not) once the value passes. On a field without a list F7 is checked as
// any other key.
KeyResult choose_from_list(FieldEdit& e, uint16_t& key) {
    if (!is_coded_field(e.field)) return value_passes(e.field, e.value) ? KeyResult::kLeave : KeyResult::kStay;
    ListDescriptor d{};
    uint16_t chosen = 0;
    if (field_descriptor(e.field, &d)) {
        const std::string title(field_text(e.field->name, sizeof e.field->name));
        pick_from_list(&d, reinterpret_cast<char*>(e.value), &chosen, e.field->length, title.c_str());
    }
    if (e.echo) write_text_at(e.row, e.column, run_settings().data_colour, format_field_value(e.field, e.value, 0), 0);
    key = chosen;
    return value_passes(e.field, e.value) ? KeyResult::kLeave : KeyResult::kStay;
}

// kStay edits the value again; kLeave ends the edit with the key.
constexpr KeyRow<FieldEdit> kFieldKeys[] = {
    {.key = keys::kF1, .action = show_field_help},
    {.key = keys::kEsc, .action = leave_unchecked},
    {.key = keys::kF2, .action = leave_unchecked},
    {.key = keys::kF7, .action = choose_from_list},
};

}  // namespace

// A key of the table; a shifted function key with a label shows the help
// the form gives it; any other key ends the edit once the value passes.
uint16_t edit_form_field(FormField* field, FormRecords records, int row, int column, int value_index) {
    unsigned char* value = field_value(field, records, value_index);
    if (value == nullptr) return keys::kEnter;
    FieldEdit edit{.field = field, .value = value, .row = row, .column = column,
                   .echo = field->access < kAccessHidden ? 1 : 0};
    for (;;) {
        uint16_t key = edit_by_type(field, value, row, column, edit.echo);
        if (is_shift_function_key(key) && help_label_set(key)) {
            show_help(id_text(current_form()->help_ids[key_difference(key, keys::kShiftF1)]).c_str());
            continue;
        }
        const KeyResult result = dispatch_key<FieldEdit>(edit, kFieldKeys, key);
        if (result == KeyResult::kLeave) return key;
        if (result == KeyResult::kNotMine && value_passes(field, value)) return key;
    }
}

namespace {

// A move from one field of a form to the next, by the key that ended it.
struct FieldMove {
    const std::vector<FormField*>& fs;
    int first;
    int last;
    int index;
    int row;
    int column;
    int next;

    bool check(uint32_t, uint16_t) { return true; }
    KeyResult go(int to) {
        next = to;
        return KeyResult::kStay;
    }
};

KeyResult to_next_field(FieldMove& m, uint16_t&) { return m.go(m.index + 1); }
KeyResult to_previous_field(FieldMove& m, uint16_t&) { return m.go(m.index - 1); }
KeyResult stay_on_field(FieldMove& m, uint16_t&) { return m.go(m.index); }

// Home goes to the first field and End to the last, each standing for the
// key that would have come there.
KeyResult to_first_field(FieldMove& m, uint16_t& key) {
    key = keys::kEnter;
    return m.go(m.first);
}
KeyResult to_last_field(FieldMove& m, uint16_t& key) {
    key = keys::kLeft;
    return m.go(m.last);
}

// Tab: the next field to the right on the row, else the first on a row below.
KeyResult to_field_right(FieldMove& m, uint16_t&) {
    int next = first_in_order(m.fs, m.first, m.last,
                              [&](const FormField& f) { return f.row == m.row && f.column > m.column; });
    if (next < 0) next = first_in_order(m.fs, m.first + 1, m.last, [&](const FormField& f) { return f.row > m.row; });
    return m.go(next < 0 ? m.first : next);
}

KeyResult to_field_left(FieldMove& m, uint16_t&) {
    int next = last_in_order(m.fs, m.first, m.last,
                             [&](const FormField& f) { return f.row == m.row && f.column < m.column; });
    if (next < 0) next = last_in_order(m.fs, m.first, m.last - 1, [&](const FormField& f) { return f.row < m.row; });
    return m.go(next < 0 ? m.last : next);
}

KeyResult to_field_above(FieldMove& m, uint16_t&) {
    const int next = last_in_order(m.fs, m.first, m.last,
                                   [&](const FormField& f) { return f.row < m.row && f.column <= m.column; });
    return m.go(next < 0 ? m.last : next);
}

KeyResult to_field_below(FieldMove& m, uint16_t&) {
    const int next = first_in_order(m.fs, m.first, m.last,
                                    [&](const FormField& f) { return f.row > m.row && f.column == m.column; });
    return m.go(next < 0 ? m.index + 1 : next);
}

constexpr KeyRow<FieldMove> kFieldMoves[] = {
    {.key = keys::kEnter, .action = to_next_field},
    {.key = keys::kRight, .action = to_next_field},
    {.key = keys::kLeft, .action = to_previous_field},
    {.key = 0, .action = stay_on_field},
    {.key = keys::kHome, .action = to_first_field},
    {.key = keys::kEnd, .action = to_last_field},
    {.key = keys::kTab, .action = to_field_right},
    {.key = keys::kShiftTab, .action = to_field_left},
    {.key = keys::kUp, .action = to_field_above},
    {.key = keys::kDown, .action = to_field_below},
};

// The F7 label while a form is edited: the form's own, a coded field's
// list label (put back at the end), or that label blanked on a later field.
enum class ListLabel { kFormsOwn, kShowing, kBlanked };

}  // namespace

// Any other key goes on to the next field, or ends the form when it is
// above the character range.
int next_field_index(const std::vector<FormField*>& fs, int first, int last, int index, uint16_t* key, bool eurochar,
                     bool* ends) {
    *ends = false;
    const FormField& here = *fs[static_cast<size_t>(index)];
    FieldMove move{
        .fs = fs, .first = first, .last = last, .index = index, .row = here.row, .column = here.column, .next = index};
    if (dispatch_key<FieldMove>(move, kFieldMoves, *key) == KeyResult::kNotMine) {
        if (*key > (eurochar ? 191 : 127)) *ends = true;
        else move.next = index + 1;
    }
    int next = move.next;
    if (next > last) next = first;
    if (next < first) next = last;
    return next;
}

uint16_t edit_form(int first, int last, int start, int* current_field, int* next_field, FormRecords records) {
    FormDefinition* form = current_form();
    if (form == nullptr) return keys::kEsc;
    char saved_label[kFormLabelWidth];
    std::memcpy(saved_label, form->key_labels[6], kFormLabelWidth);
    const std::vector<FormField*> fs = form_fields(form);
    // A form read the usual way never has more (read_form refuses it); one
    // put into the block otherwise is left as if the user had pressed Esc.
    if (fs.size() > static_cast<size_t>(kMaxFormFields)) {
        std::fprintf(stderr, "form %.6s has more than %d fields and is not used\n", form->form_id, kMaxFormFields);
        return keys::kEsc;
    }
    const int count = static_cast<int>(fs.size());
    if (last <= 0 || last >= count) {
        last = count - 1;
        while (last > 0 && fs[static_cast<size_t>(last)]->access == kAccessShown) --last;
    }
    if (first < 0) first = 0;
    if (count == 0 || start > last || first > last) return keys::kF10;
    if (start < first) start = first;
    const bool eurochar = eurochar_set();
    uint16_t key = keys::kEnter;
    ListLabel label = ListLabel::kFormsOwn;
    int index = start;
    int passed_over = 0;   // display-only fields met in a row: a form of nothing but those ends
    for (;;) {
        FormField* f = fs[static_cast<size_t>(index)];
        ListDescriptor d{};
        if (is_coded_field(f) && field_descriptor(f, &d)) {
            const std::string file(field_text(d.file_name));
            const std::string prefix(field_text(d.key_prefix));
            set_list_key_label(file.c_str(), prefix.c_str());
            label = ListLabel::kShowing;
            draw_f7_label();
        } else if ((label != ListLabel::kFormsOwn || std::strncmp(form->key_labels[6], "LIST", 4) == 0) &&
                   index != 0) {
            std::memset(form->key_labels[6], ' ', kFormLabelWidth);
            if (label == ListLabel::kShowing) label = ListLabel::kBlanked;
            draw_f7_label();
        }
        if (f->access != kAccessShown) {
            passed_over = 0;
            const bool several = f->line_count > 1 && f->type != kMultiLineText;
            if (several && f->type == kMultiLineText2 && g_text_window) key = g_text_window(f, records);
            else if (several && f->type != kMultiLineText2 && g_repeating) key = g_repeating(f, records);
            else key = edit_form_field(f, records, f->row, f->column, 0);
        } else if (++passed_over > count) {
            break;
        }
        if (current_field) *current_field = index;
        if (key == keys::kEsc || key == keys::kF2) break;
        bool ends = false;
        index = next_field_index(fs, first, last, index, &key, eurochar, &ends);
        if (next_field) *next_field = index;
        if (f->validation >= kKindReturn || ends) break;
    }
    if (label == ListLabel::kShowing) {
        std::memcpy(form->key_labels[6], saved_label, kFormLabelWidth);
        draw_f7_label();
    }
    return key;
}
