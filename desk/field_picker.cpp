// The field picker: the two list shapes (the full-width typed list and the
// narrow window on the half of the screen away from the cursor), the
// coded-field test against the dictionary file, and the paging with its
// letter choice and PgUp.
#include "desk/field_picker.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/settings/national_style.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/dos/path_building.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

// Type names by FieldType 0 to 14; the phone's depends on EUROPHON.
constexpr const char* kTypeNames[] = {
    "Alpha",   "ALPHA",   "ALPHA", "ALPHA", "Logical",      "Zoned", "Integer",     "Numeric",
    "Dollar",  "Percent", "Date",  nullptr, "Int'l Phone Number", "Time", "Tiny Integer",
};

struct Shape {
    int top;           // first row of the list
    int column;        // where its lines start
    int page;          // lines a page holds
    int clear_left;
    int clear_right;
};

// Whether the field's own record marks its values as codes.
bool coded_field(int dictionary_handle, const FieldEntry& entry) {
    if (dictionary_handle == 0) return false;
    char key[kDictionaryKeyLength + 1];
    char name[16];
    std::memcpy(name, entry.name, 15);
    name[15] = '\0';
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::snprintf(key, sizeof key, "F%-15.15s", name);
    FieldDefinition definition{};
    if (read_record(dictionary_handle, key, &definition, sizeof definition) != 0) return false;
    return definition.coded == 'F' || definition.coded == 'f';
}

bool says_coded(int dictionary_handle, const FieldEntry& entry) {
    if (entry.type == kAllowedChars || entry.type == kUpperAllowedChars) return true;
    if (entry.type == kUpperAlpha || entry.type == kZoned) return coded_field(dictionary_handle, entry);
    return false;
}

struct Picker {
    Picker(const FieldDictionary& d, int first_index, int end_index, int number_base, bool types)
        : dictionary(d), first(first_index), end(end_index), base(number_base), show_types(types) {}
    const FieldDictionary& dictionary;
    int first;
    int end;
    int base;
    bool show_types;
    int dictionary_handle = 0;
    Shape shape{};
    std::vector<int> page_starts;   // index of the first line of each page shown
    int shown = 0;                  // lines on the current page

    void clear_page() {
        clear_area(shape.top, shape.clear_left, shape.top + shape.page - 1, shape.clear_right);
        shown = 0;
    }
    void new_page(int index) {
        clear_page();
        page_starts.push_back(index);
    }
    // The start of the page before the one shown (never before first).
    int page_back() {
        if (!page_starts.empty()) page_starts.pop_back();
        int start = first;
        if (!page_starts.empty()) {
            start = page_starts.back();
            page_starts.pop_back();
        }
        new_page(start);
        return start;
    }
    void show_line(int index) {
        const RunSettings& rs = run_settings();
        const FieldEntry& entry = dictionary.entries[index];
        const int row = shape.top + shown;
        char text[96];
        std::snprintf(text, sizeof text, "%c ", 'A' + shown);
        write_text_at(row, shape.column, rs.prompt_colour, text, 0);
        char name[16];
        std::memcpy(name, entry.name, 15);
        name[15] = '\0';
        std::snprintf(text, sizeof text, "[%3d] %-10.15s", base + index, name);
        if (show_types) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "   %s%s", picker_type_name(entry.type),
                          says_coded(dictionary_handle, entry) ? ", Coded" : "");
        }
        write_text_at(row, shape.column + 2, rs.data_colour, text, 0);
        if (show_types) {
            std::snprintf(text, sizeof text, "%2d", picker_display_length(entry));
            write_text_at(row, 58, rs.data_colour, text, 0);
        }
        ++shown;
    }
    // The index a letter chooses on the page shown, or -1.
    int chosen(uint16_t key) const {
        if (key > 0xFF || !std::isalpha(key) || page_starts.empty()) return -1;
        const int n = std::toupper(key) - 'A';
        return n < shown ? page_starts.back() + n : -1;
    }
    // The answers at a full page (or a key typed) and at the list's end,
    // as the rows' pages; a letter of the page chooses at either.
    enum Pause { kPaused = 0, kAtEnd = 1 };
    int at = 0;   // the next line to show
    KeyResult back_a_page(uint16_t&) {
        at = page_back();
        return KeyResult::kStay;
    }
    KeyResult leave(uint16_t&) { return KeyResult::kLeave; }

    // Returns the chosen index, or -1.
    int run();
};

// Any other key shows the next page at a pause and leaves at the end.
constexpr KeyRow<Picker> kPauseKeys[] = {
    {.key = keys::kPgUp, .action = member_action<Picker, &Picker::back_a_page>},
    {.key = keys::kEsc, .action = member_action<Picker, &Picker::leave>, .page = Picker::kPaused},
};

int Picker::run() {
    new_page(first);
    at = first;
    for (;;) {
        const bool at_end = at >= end;
        const bool waiting = !at_end && key_available() != 0;
        if (at_end || shown == shape.page || waiting) {
            if (waiting) get_key();
            uint16_t key = show_message_box(at_end ? kMsgListEndChoose : kMsgListPause);
            const int pick = chosen(key);
            if (pick >= 0) return pick;
            const KeyResult r = dispatch_key<Picker>(*this, kPauseKeys, key, at_end ? kAtEnd : kPaused);
            if (r == KeyResult::kStay) continue;
            if (r == KeyResult::kLeave || at_end) return -1;
            new_page(at);
        }
        show_line(at++);
    }
}

}  // namespace

const char* picker_type_name(int type) {
    if (type == kPhone) return europhon_set() ? "Int'l Phone Number" : "Phone Number";
    if (type < 0 || type >= static_cast<int>(std::size(kTypeNames))) return "";
    return kTypeNames[type];
}

int picker_display_length(const FieldEntry& entry) {
    const int l = entry.length;
    const int d = entry.decimals;
    switch (entry.type) {
        case kInteger: return l + (l - 1) / 3 + 1;
        case kNumeric: return l + (l - 1) / 3 + d + 1 + (d > 0 ? 1 : 0);
        case kDollar: return l + (l - 1) / 3 + 3;
        case kPercent: return 6;
        case kDate: return 8;
        case kPhone: return europhon_set() ? 20 : 14;
        case kTime: return 5;
        case kTinyInteger: return 3;
        default: return l;
    }
}

int pick_dictionary_field(const FieldDictionary& dictionary, int first_index, int end_index, int number_base,
                          const char* dictionary_file, bool show_types) {
    const RunSettings& rs = run_settings();
    if (first_index < 0) first_index = 0;
    if (end_index > kDictionarySlots) end_index = kDictionarySlots;
    Picker picker(dictionary, first_index, end_index, number_base, show_types);
    uint16_t* saved = nullptr;
    if (show_types) {
        if (save_screen_area(&saved, 0, 4, 17, 80) != 0) {
            show_message_box(kMsgNoMemory);
            return 0;
        }
        clear_area(4, 1, 20, 78);
        write_text_at(4, 4, rs.prompt_colour, "Field", 0);
        write_text_at(4, 10, rs.prompt_colour, "Description       Type", 0);
        write_text_at(4, 56, rs.prompt_colour, "Length", 0);
        picker.shape = Shape{.top = 5, .column = 2, .page = kPickerTypedPage, .clear_left = 1, .clear_right = 78};
    } else {
        int row = 0, column = 0;
        get_cursor(0, &row, &column);
        const int c = column < 40 ? 42 : 3;
        if (save_screen_area(&saved, c - 2, 3, 19, 27) != 0) {
            show_message_box(kMsgNoMemory);
            return 0;
        }
        draw_block_window(c, 4, 17, 23, "Fields");
        picker.shape = Shape{.top = 4, .column = c, .page = kPickerNarrowPage, .clear_left = c, .clear_right = c + 22};
    }

    const char* file = dictionary_file ? dictionary_file : "";
    const bool names_file = std::strstr(file, "DDB") != nullptr || std::strstr(file, "DCB") != nullptr;
    char path[kPathSize + 1];
    std::snprintf(path, sizeof path, "%s", names_file ? file : join_path(file, kContactDictionaryFile));
    const int16_t st = open_file(&picker.dictionary_handle, path, kModeReadOnly);
    const bool opened_here = st == 0;
    if (st != 0 && st != kAlreadyOpen) picker.dictionary_handle = 0;

    const int choice = picker.run();

    if (opened_here) close_file(picker.dictionary_handle);
    restore_screen_area(saved);
    return choice >= 0 ? choice + number_base : 0;
}
