// The repeating-field window (F2 deletes a value, F4 inserts one, the
// cursor keys move between values) and the type-16 text window over the
// multi-line editor. The window rows are drawn again in place of the
// original's scroll of the window after F2 and F4.
#include "lib/textwin/field_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dictionary/field_types.h"
#include "lib/edit/text_block.h"
#include "lib/forms/saved_keys.h"
#include "lib/keyboard/key_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

using namespace keys;

namespace {

// Lets the user edit a field of several values or lines in a window over the form, working
// directly on the form's records. Forms reach the two editors through the callbacks registered at
// the end. Each editor saves the key bar, key labels and field entry in objects that restore them
// on destruction, draws its window, edits, puts the screen back and shows the first value at the
// field's own place. The repeating editor turns the key that ended each value into a Step through
// a key table, and loops until a step ends the window.
constexpr int kWindowRow = 4;
constexpr int kKeyBarRow = 22;
constexpr int kRightmostColumn = 78;
constexpr int kWideTextLine = 76;
constexpr int kMinDescriptionRoom = 21;
// Byte offsets inside the stored descriptor, so that the two position bytes can be changed in
// place in the field entry.
constexpr size_t kDescriptorColumn = offsetof(ListDescriptor, description_column);
constexpr size_t kDescriptorRow = offsetof(ListDescriptor, description_row);

// The field entry as it was; the windows raise its length and move its
// description for their time.
class SavedEntry {
public:
    // Copies up to the end of the entry, beyond the fixed struct, because the validation data
    // behind it is changed as well.
    explicit SavedEntry(FormField* field)
        : field_(field), bytes_(reinterpret_cast<const unsigned char*>(field), field_entry_end(field)) {}
    ~SavedEntry() { std::memcpy(field_, bytes_.data(), bytes_.size()); }
    // A copy would write the entry back a second time, perhaps after later changes.
    SavedEntry(const SavedEntry&) = delete;
    SavedEntry& operator=(const SavedEntry&) = delete;
private:
    FormField* field_;
    std::vector<unsigned char> bytes_;
};

// Rows 22 and 23 (messages and the key bar), saved around a window.
class SavedKeyBarRows {
public:
    SavedKeyBarRows() { save_screen_area(&block_, 0, kKeyBarRow, 2, 80); }
    ~SavedKeyBarRows() { restore_screen_area(block_); }
    SavedKeyBarRows(const SavedKeyBarRows&) = delete;
    SavedKeyBarRows& operator=(const SavedKeyBarRows&) = delete;
private:
    uint16_t* block_ = nullptr;
};

std::string window_title(const FormField* field) {
    char title[16];
    // The name is a fixed-width field that need not end in a zero, so it is first copied by its
    // size. The format right-aligns it, "Phone" becoming ten blanks and "Phone", and the trimming
    // below removes the blanks again.
    std::snprintf(title, sizeof title, "%15.15s", std::string(field->name, sizeof field->name).c_str());
    std::string s = title;
    const size_t first = s.find_first_not_of(' ');
    // An all-blank name has no first character, and the whole string is erased.
    s.erase(0, first == std::string::npos ? s.size() : first);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void show_value(FormField* field, const unsigned char* value, int index, int row, int column) {
    write_text_at(row, column, run_settings().data_colour, format_field_value(field, value, index), 0);
}

// Puts a coded field's description at (row, column) for the next show.
void place_description(FormField* field, int row, int column) {
    unsigned char* descriptor = field_validation(field);
    // An entry too short to hold a descriptor is left alone; writing the bytes would run past its
    // end.
    if (descriptor + sizeof(ListDescriptor) > field_entry_end(field)) return;
    descriptor[kDescriptorColumn] = static_cast<unsigned char>(column);
    descriptor[kDescriptorRow] = static_cast<unsigned char>(row);
}

// The column and the coded flag must be set before a row is shown; edit_repeating_field does so
// once it knows the window's width.
struct RepeatingWindow {
    FormField* field;
    FormRecords records;
    int column = 0;
    bool coded = false;

    int count() const { return field_value_count(field); }
    size_t value_size() const { return field_storage_size(field->type, field_text_size(field)); }
    unsigned char* value(int k) const { return field_value(field, records, k); }

    void show_row(int k) const {
        // The formatter gets the address of the first value and the index, while the description
        // call below gets the address of value k itself.
        show_value(field, value(0), k, kWindowRow + k, column);
        if (coded) {
            // The description starts one blank after the stored size of the value: 3 bytes at
            // column 42 put it at column 46. The position must be set before each show, as all
            // rows share the one field entry.
            place_description(field, kWindowRow + k, column + static_cast<int>(value_size()) + 1);
            show_code_description(field, value(k), 0, nullptr);
        }
    }
    void show_rows(int from) const {
        for (int k = from; k < count(); ++k) show_row(k);
    }
    // F2: the values after k move up, the last becomes zero bytes.
    void delete_value(int k) const {
        const size_t size = value_size();
        // With 4 values and k = 1, two values move from places 2 and 3 to 1 and 2. On the last
        // value the size is zero and the source falls back to k, so no address past the values is
        // asked for. The ranges overlap, hence memmove.
        std::memmove(value(k), value(k + 1 < count() ? k + 1 : k), size * static_cast<size_t>(count() - 1 - k));
        std::memset(value(count() - 1), 0, size);
        show_rows(k);
    }
    // F4: the values from k move down (the last is lost), k becomes zero bytes.
    void insert_value(int k) const {
        const size_t size = value_size();
        // With 4 values and k = 1, the values at 1 and 2 move to 2 and 3, overwriting the old last
        // one. This has to happen before value k is cleared.
        std::memmove(value(k + 1 < count() ? k + 1 : k), value(k), size * static_cast<size_t>(count() - 1 - k));
        std::memset(value(k), 0, size);
        show_rows(k);
    }
};

// What a key does in the repeating window: the next value, or the end
// (with the key the window ends with).
struct Step {
    // May lie one past the last value, which the editing loop wraps to the first; it is not used
    // when the window ends.
    int next;
    bool ends;
    uint16_t key;
};

// The value edited and the step a key takes from it.
struct RepeatingMove {
    const RepeatingWindow& win;
    int k;
    int last;
    Step step;

    // The rows of the key table give only a key and an action, so no key is refused here.
    bool check(uint32_t, uint16_t) { return true; }
    // The result of an action is carried in `step`; repeating_step ignores what dispatch_key
    // returns.
    KeyResult go(int next, uint16_t key) {
        step = {next, false, key};
        return KeyResult::kStay;
    }
    KeyResult end(uint16_t key) {
        step = {k, true, key};
        return KeyResult::kLeave;
    }
};

// Tab from the first value leaves the window, else goes on.
KeyResult tab_on(RepeatingMove& m, uint16_t& key) { return m.k == 0 ? m.end(key) : m.go(m.k + 1, key); }
// Esc, F10 and PgDn all reach the form as Enter. Esc undoes nothing: deletions and insertions have
// already been made in the records.
KeyResult close_window(RepeatingMove& m, uint16_t&) { return m.end(kEnter); }
// Stays on the same place, which now holds the value that followed.
KeyResult delete_this_value(RepeatingMove& m, uint16_t& key) {
    m.win.delete_value(m.k);
    return m.go(m.k, key);
}
KeyResult insert_value_here(RepeatingMove& m, uint16_t& key) {
    m.win.insert_value(m.k);
    return m.go(m.k, key);
}
KeyResult to_first_value(RepeatingMove& m, uint16_t& key) { return m.go(0, key); }
KeyResult to_last_value(RepeatingMove& m, uint16_t& key) { return m.go(m.last, key); }
// On the first value the window ends with the key itself, so the form can tell Up, Left and
// Shift-Tab apart.
KeyResult back_a_value(RepeatingMove& m, uint16_t& key) { return m.k == 0 ? m.end(key) : m.go(m.k - 1, key); }
// Leaves from whichever value is being edited and reports Up instead of PgUp.
KeyResult leave_upwards(RepeatingMove& m, uint16_t&) { return m.end(kUp); }
KeyResult down_a_value(RepeatingMove& m, uint16_t& key) { return m.k == m.last ? m.end(key) : m.go(m.k + 1, key); }

// Enter has no row, so it takes the default step and goes from the last value round to the first;
// it does not close the window.
constexpr KeyRow<RepeatingMove> kRepeatingKeys[] = {
    {.key = kTab, .action = tab_on},
    {.key = kEsc, .action = close_window},
    {.key = kF10, .action = close_window},
    {.key = kPgDn, .action = close_window},
    {.key = kF2, .action = delete_this_value},
    {.key = kF4, .action = insert_value_here},
    {.key = kHome, .action = to_first_value},
    {.key = kEnd, .action = to_last_value},
    {.key = kUp, .action = back_a_value},
    {.key = kLeft, .action = back_a_value},
    {.key = kShiftTab, .action = back_a_value},
    {.key = kPgUp, .action = leave_upwards},
    {.key = kDown, .action = down_a_value},
};

// Any other key goes on to the next value.
Step repeating_step(const RepeatingWindow& win, uint16_t key, int k, int last) {
    // The step is filled in beforehand with the default, so a key without a row needs no action.
    RepeatingMove move{.win = win, .k = k, .last = last, .step = {k + 1, false, key}};
    dispatch_key<RepeatingMove>(move, kRepeatingKeys, key);
    return move.step;
}

uint16_t repeating_from_form(FormField* field, FormRecords records) {
    return edit_repeating_field(field, records, field->row, field->column);
}

uint16_t text_window_from_form(FormField* field, FormRecords records) {
    return edit_text_window(field, records, field->row, field->column);
}

}  // namespace

uint16_t edit_repeating_field(FormField* field, FormRecords records, int row, int column) {
    // A field without value storage has nothing to edit and is passed as if Enter had been typed.
    if (!field_value(field, records, 0)) return kEnter;
    SavedKeyBarRows key_rows;
    SavedKeys keys_saved;
    keys_saved.label(kF2, "Delete Field");
    keys_saved.label(kF4, "Insert Field");
    keys_saved.label(kF10, "Exit");

    RepeatingWindow win{field, records};
    uint16_t key = kEnter;
    {
        // The inner block ends this object's life before the final show_value, which must see the
        // original length and description position.
        SavedEntry entry(field);
        // The width starts from the formatted first value and then grows for the full field width,
        // the title and the description.
        int w = static_cast<int>(std::strlen(format_field_value(field, field_value(field, records, 0), 0)));
        if ((field->type == kAlpha || field->type == kUpperAlpha) && field->width > w) {
            w = field->width;
            // A default's bytes follow the entry by its length: raising the
            // length would move the validation data out from under it.
            if (!field->default_flag) field->length = field->width;
        }
        const std::string title = window_title(field);
        w = std::max(w, static_cast<int>(title.size()));
        ListDescriptor d{};
        win.coded = is_coded_field(field) && field_descriptor(field, &d);
        if (win.coded) {
            // Room for the description and a blank before it, but not less than 21 columns.
            w += std::max(list_description_width(d) + 1, kMinDescriptionRoom);
            const std::string file(field_text(d.file_name));
            const std::string prefix(field_text(d.key_prefix));
            set_list_key_label(file.c_str(), prefix.c_str());
        }
        // The window goes to the half of the screen away from the field, then left as far as its
        // width demands: for a field at column 10 and w = 40, 42 becomes 78 - 2 - 40 = 36. Column
        // 2 is the lowest, as the saved area begins two columns further left.
        win.column = std::max(2, std::min(column < 40 ? 42 : 3, kRightmostColumn - 2 - w));

        uint16_t* area = nullptr;
        // Takes in the frame: one row above and below the values, and two columns on either side.
        save_screen_area(&area, win.column - 2, kWindowRow - 1, win.count() + 2, w + 4);
        draw_window(win.column, kWindowRow, win.count(), w, title.c_str());
        win.show_rows(0);
        draw_key_bar();
        const int last = win.count() - 1;
        for (int k = 0;;) {
            const Step s = repeating_step(win, edit_form_field(field, records, kWindowRow + k, win.column, k), k, last);
            key = s.key;
            if (s.ends) break;
            // With last = 3, Enter on value 3 gives 4 and wraps to 0.
            k = s.next > last ? 0 : s.next < 0 ? last : s.next;
        }
        restore_screen_area(area);
    }
    show_value(field, field_value(field, records, 0), 0, row, column);
    if (is_coded_field(field)) show_code_description(field, field_value(field, records, 0), 0, nullptr);
    return key;
}

uint16_t edit_text_window(FormField* field, FormRecords records, int row, int column) {
    unsigned char* value = field_value(field, records, 0);
    if (!value) return kEnter;
    const RunSettings& rs = run_settings();
    SavedKeyBarRows key_rows;
    SavedKeys keys_saved;
    keys_saved.label(kF10, "Exit");

    uint16_t key = kEnter;
    {
        SavedEntry entry(field);
        const int line_width = std::max(field->length, field->width);
        // The line takes the larger of length and width, so that its whole extent can be edited;
        // the saved entry undoes this at the end of the block.
        field->length = static_cast<uint8_t>(line_width);
        // A line count of zero is treated as one line.
        const int lines = std::max<int>(field->line_count, 1);
        // A 76-column line needs the whole screen: from column 2 the saved area runs over columns
        // 0 to 79, while column 3 would push it past the edge.
        const int wc = line_width == kWideTextLine ? 2 : 3;
        const std::string title = window_title(field);
        const int ww = std::max(line_width, static_cast<int>(title.size()));

        uint16_t* area = nullptr;
        save_screen_area(&area, wc - 2, kWindowRow - 1, lines + 2, ww + 4);
        draw_window(wc, kWindowRow, lines, ww, "");
        // The window is drawn without a title, which is written here on the top frame row in the
        // prompt colour, flush with the text.
        write_text_at(kWindowRow - 1, wc, rs.prompt_colour, title.c_str(), 0);
        auto* text = reinterpret_cast<char*>(value);
        for (int k = 0; k < lines; ++k) show_text_line(text, k, line_width, wc, kWindowRow);
        draw_key_bar();
        key = edit_text_block(text, lines, line_width, wc, kWindowRow);
        // These three keys only close the window, so the form sees Enter; other ending keys are
        // passed on unchanged.
        if (key == kF2 || key == kEsc || key == kF10) key = kEnter;
        restore_screen_area(area);
    }
    show_value(field, value, 0, row, column);
    return key;
}

// Must run before a form opens such a field, since the two editors are reached from forms through
// these callbacks.
void install_text_windows() { set_multi_value_editors(repeating_from_form, text_window_from_form); }
