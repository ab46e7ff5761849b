// The lettered pick list over any keyed file: placement of the window, the
// walk on key path 0 or 1 from the start key, the pauses with their letter
// choice and PgUp page stack, and the F7 label of coded fields.
// Prefix matching ignores case, as the files' collating sequence does.
#include "lib/picklist/pick_list.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/picklist/lettered_pager.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

// Screen rows are used directly: entry 0 of a page stands on row 4 and the last one on
// kListBottom, so clearing from kListTop to kListBottom covers a full page.
constexpr int kListTop = 4;
constexpr int kListBottom = kListTop + kListPageEntries - 1;
constexpr int kMaxCodeText = 30;
constexpr int kFormF7Label = 124;

// Case counts here. File names are therefore put through upper() before they are tested, while
// "Folder" in a window title must be spelled exactly so.
bool contains(const std::string& haystack, const char* needle) {
    return haystack.find(needle) != std::string::npos;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The length of start alone sets how much is compared, so an empty start accepts each key and the
// list runs to the end of the file.
bool begins_with(const unsigned char* key, const std::string& start) {
    for (size_t i = 0; i < start.size(); ++i)
        if (std::toupper(key[i]) != std::toupper(static_cast<unsigned char>(start[i]))) return false;
    return true;
}

struct CodesWidth {
    char prefix;
    int width;
};
// CODES.SYS lists: description width by the prefix's first character.
constexpr CodesWidth kCodesWidths[] = {
    {'0', 30}, {'1', 23}, {'6', 13}, {'7', 54}, {'8', 22}, {'9', 51}, {'A', 47}, {'B', 8},
    {'C', 21}, {'D', 16}, {'H', 16}, {'W', 16}, {'F', 15},
};
constexpr int kCodesOtherWidth = 60;

// A rule with prefix 0 must stand after the rules of the same file that name a prefix, or it would
// hide them. A null label differs from no match: P5 with prefix Z ends at the null rule and leaves
// the label alone, while a file in no rule gets "List Options".
struct LabelRule {
    const char* file_part;
    char prefix;   // 0: any
    const char* label;   // nullptr: unchanged
};
// Searched in order; the first rule whose file part matches decides.
constexpr LabelRule kLabelRules[] = {
    {"P3", 0, "List        "},
    {"P7", 0, "List Tasks  "},
    {"P5", 'E', "List Exports"}, {"P5", 'I', "List Imports"}, {"P5", 'L', "List Letters"},
    {"P5", 'R', "List Reports"}, {"P5", 'X', "List Trnsfer"}, {"P5", 0, nullptr},
    {"PARM", 'F', "List Forms  "}, {"PARM", 'P', "List Printer"}, {"PARM", 0, nullptr},
};

// Key walks key path 0; Description and Folder both walk path 1 and differ in where the code
// starts within the key, see code_text.
enum class Order { Key, Description, Folder };

// The running list: window, page, page stack and what was seen.
struct ListRun {
    int handle = 0;
    int left = 0;
    int width = 0;
    int description_width = 20;
    uint16_t description_offset = 0;
    // The bytes cut from the front of a path 0 key to get the code. It stays the prefix's length
    // even when start also holds part of a typed value.
    size_t prefix_length = 0;
    // Set when the caller passes a buffer for the choice; without one the list can only be looked
    // through.
    bool lettered = false;
    Order order = Order::Key;
    std::string start;   // the start key; its length is the compare length
    std::vector<unsigned char> record;
    // Its size is also the row and the letter of the next line, and an empty vector tells run_list
    // that a new page begins.
    std::vector<std::string> entries;   // code texts of the page shown
    PageStarts starts{kListPageStack};  // first key (path 0) of each page
    // Stays true when a page is cleared, which entries cannot show; it decides whether the
    // "nothing found" message is due.
    bool any_shown = false;
};

void clear_list_area(const ListRun& run) { clear_area(kListTop, run.left, kListBottom, run.left + run.width); }

// Positions the file at the start of a page whose path-0 key is given.
void reposition(ListRun& run, const std::string& key) {
    // The page stack holds path 0 keys whatever the walk. In key order such a key is the starting
    // place itself; on path 1 its record must be read first to build the other key.
    if (run.order == Order::Key) start_read(run.handle, 0, key.c_str());
    else start_by_description(run.handle, key.c_str(), run.record.data());
}

// Takes the page before the one shown off the stack and positions there.
void page_back(ListRun& run) {
    // With starts K1, K2 and K3 on the stack, back drops K3 and returns K2, leaving K1; run_list
    // pushes K2 again when it shows that page. On the first page the same page comes up again.
    reposition(run, run.starts.back(run.start));
    clear_list_area(run);
    run.entries.clear();
}

// The code text of the record just read, by the walk's order.
std::string code_text(const ListRun& run, const unsigned char* key) {
    // A path 1 key in description order is one prefix character and 20 of description, so the code
    // begins at 21. In key order it follows the prefix.
    size_t from = run.order == Order::Key ? run.prefix_length : run.order == Order::Description ? 21 : 7;
    std::string s;
    // The code ends at a zero byte, at the end of the key buffer or after 30 characters, whichever
    // comes first.
    for (size_t i = from; i < kKeyBufferSize && key[i] != 0 && s.size() < kMaxCodeText; ++i)
        s += static_cast<char>(key[i]);
    return s;
}

void show_entry(ListRun& run, const std::string& code) {
    const RunSettings& rs = run_settings();
    // The count before this entry is added gives its place: with two entries shown, the new one
    // gets letter C and row 6.
    const int n = static_cast<int>(run.entries.size());
    const int row = kListTop + n;
    int column = run.left;
    if (run.lettered) {
        const char letter[3] = {static_cast<char>('A' + n), ' ', '\0'};
        write_text_at(row, column, rs.prompt_colour, letter, 0);
        column += 2;
    }
    std::string description;
    for (int i = 0; i < run.description_width; ++i) {
        const size_t at = run.description_offset + static_cast<size_t>(i);
        // A description field that reaches past the record is filled with blanks. Zero bytes
        // become blanks too, since one would end the text early and shorten the column.
        const unsigned char c = at < run.record.size() ? run.record[at] : ' ';
        description += static_cast<char>(c == 0 ? ' ' : c);
    }
    char text[160];
    // A code of 30 and a description of 60 make 92 characters; a wider description from the
    // descriptor is cut at the buffer's 159.
    std::snprintf(text, sizeof text, " %s %-*.*s", code.c_str(), run.description_width, run.description_width,
                  description.c_str());
    write_text_at(row, column, rs.data_colour, text, 0);
    run.entries.push_back(code);
    run.any_shown = true;
}

// Go means the record already read is still to be shown. Back means the file has been moved, so
// that record must be dropped and another read.
enum class Step { Go, Back, Chosen, Stop };

// The pause before a record: returns what the user wants; a chosen entry
// goes to *choice.
Step pause_list(ListRun& run, int* choice) {
    const int lines = static_cast<int>(run.entries.size());
    const int message = run.lettered ? kMsgListPause : kMsgEscStopsOtherKeysGoOn;
    const PagerReply reply = ask_at_pause(message, lines, run.lettered);
    if (reply.answer == PagerAnswer::kStop) return Step::Stop;
    if (reply.answer == PagerAnswer::kChosen) {
        *choice = reply.line;
        return Step::Chosen;
    }
    if (reply.answer == PagerAnswer::kBack) {
        page_back(run);
        return Step::Back;
    }
    // Only a full page is cleared. After a pause caused by a key press part-way down, the list
    // goes on below the lines already there and their letters stay valid.
    if (lines >= kListPageEntries) {
        clear_list_area(run);
        run.entries.clear();
    }
    return Step::Go;
}

// Lists until a choice, an Esc or the end; the chosen entry or -1.
int run_list(ListRun& run) {
    for (;;) {
        // Zeroed before each read so that a short record does not show the tail of the one before
        // it.
        std::fill(run.record.begin(), run.record.end(), 0);
        const int16_t st = read_forward(run.handle, 0, run.record.data(), static_cast<uint16_t>(run.record.size()));
        const FileControlBlock* fcb = file_block(run.handle);
        // Keys come in order, so the first one that does not begin with start ends the list just
        // as a failed read does.
        if (st != 0 || fcb == nullptr || !begins_with(fcb->key_buffer, run.start)) {
            // With no line on the page there is nothing to choose, so no question is asked.
            if (run.entries.empty()) return -1;
            if (!run.lettered) {
                show_message_box(kMsgPressAnyKey);
                return -1;
            }
            const PagerReply reply = ask_at_end(kMsgListEndChoose, static_cast<int>(run.entries.size()));
            if (reply.answer == PagerAnswer::kChosen) return reply.line;
            if (reply.answer != PagerAnswer::kBack) return -1;
            page_back(run);
            continue;
        }
        unsigned char key[kKeyBufferSize];
        std::memcpy(key, fcb->key_buffer, kKeyBufferSize);
        if (pager_pause_due(static_cast<int>(run.entries.size()), kListPageEntries)) {
            int choice = -1;
            const Step step = pause_list(run, &choice);
            if (step == Step::Stop) return -1;
            if (step == Step::Chosen) return choice;
            if (step == Step::Back) continue;   // the file was moved: this record is not the page's
        }
        // The page's start is taken from the record, where the path 0 key begins at byte 2, and
        // not from the key buffer, which holds a path 1 key when the walk is on path 1.
        if (run.entries.empty()) {
            const size_t key_length = fcb->key_length;
            run.starts.push(std::string(reinterpret_cast<const char*>(run.record.data()) + 2,
                                       strnlen(reinterpret_cast<const char*>(run.record.data()) + 2, key_length)));
        }
        show_entry(run, code_text(run, key));
    }
}

// Puts the window in the half of the screen away from the cursor, then moves it left if it would
// pass column 78. With the cursor in column 10, a value of 5 and a description of 60, the width is
// 69, so left goes from 42 to 9. The description width must be set before this call.
void place_window(ListRun& run, int value_width) {
    int row = 0, column = 0;
    get_cursor(0, &row, &column);
    run.left = column < 40 ? 42 : 3;
    const int d = run.description_width;
    // Descriptions under 16 get the width that 16 would give, so narrow lists keep a minimum size.
    run.width = d < 16 ? value_width + 20 : value_width + d + 4;
    if (run.left + run.width > 78) run.left = 78 - run.width;
    // The caller saves the screen from left - 2, so 2 is the smallest value that keeps that column
    // from going below zero.
    if (run.left < 2) run.left = 2;
}

}  // namespace

ListDescriptor make_list_descriptor(const char* file_name, const char* prefix, uint16_t description_offset,
                                    uint8_t description_width) {
    ListDescriptor d{};
    // The fields are padded with blanks and carry no terminator when full; longer names and
    // prefixes are cut. Readers must go by the field's size, as field_text does here.
    std::memset(d.file_name, ' ', sizeof d.file_name);
    std::memset(d.key_prefix, ' ', sizeof d.key_prefix);
    std::memcpy(d.file_name, file_name, strnlen(file_name, sizeof d.file_name));
    std::memcpy(d.key_prefix, prefix, strnlen(prefix, sizeof d.key_prefix));
    d.description_offset = description_offset;
    d.description_width = description_width;
    return d;
}

// The descriptor's own width counts only for files other than P3.DAT and CODES.SYS. For CODES.SYS,
// prefix 7 gives 54 and a prefix not in the table, blank included, gives 60.
int list_description_width(const ListDescriptor& descriptor) {
    const std::string name = upper(std::string(field_text(descriptor.file_name)));
    if (contains(name, "P3.DAT")) return 20;
    if (contains(name, "CODES.SYS")) {
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(descriptor.key_prefix[0])));
        for (const CodesWidth& w : kCodesWidths)
            if (w.prefix == first) return w.width;
        return kCodesOtherWidth;
    }
    return descriptor.description_width == 0 ? 20 : descriptor.description_width;
}

// Both arguments may be null: no name gives "List Options", and no prefix matches only the rules
// that take any.
const char* list_key_label(const char* file_name, const char* prefix) {
    const std::string name = upper(file_name ? file_name : "");
    const char first = prefix ? static_cast<char>(std::toupper(static_cast<unsigned char>(prefix[0]))) : 0;
    for (const LabelRule& rule : kLabelRules) {
        if (!contains(name, rule.file_part)) continue;
        if (rule.prefix != 0 && rule.prefix != first) continue;
        return rule.label;
    }
    return "List Options";
}

void set_list_key_label(const char* file_name, const char* prefix) {
    unsigned char* form = run_settings().form_block;
    const char* label = list_key_label(file_name, prefix);
    // The labels are padded to one length, so a short one wipes out a longer one before it. No
    // terminator is written into the form.
    if (form != nullptr && label != nullptr) std::memcpy(form + kFormF7Label, label, kListLabelWidth);
}

// Finds the record by its key, then starts path 1 at the key built from it: byte 2 and the 20
// characters from byte 12. The buffer must hold a whole record of the file. If the read fails, its
// status is returned and path 1 is not started.
int16_t start_by_description(int handle, const char* key, void* record) {
    const int16_t st = read_record(handle, key, record);
    if (st != 0) return st;
    const auto* rec = static_cast<const unsigned char*>(record);
    char path1[32];
    std::snprintf(path1, sizeof path1, "%c%20.20s", rec[2], reinterpret_cast<const char*>(rec + 12));
    return start_read(handle, 1, path1);
}

// The result points to a static string that the next call overwrites, so use or copy it at once. A
// name with a path of its own keeps it, in upper case; P6.DAT and CP6.DAT go to the definitions
// directory, and PARM.SYS stays a bare name.
const char* list_file_path(const char* file_name) {
    static std::string path;
    const std::string name = upper(file_name);
    const RunSettings& rs = run_settings();
    const char* dir = nullptr;
    if (name.find_first_of("\\:/") == std::string::npos) {
        if (name == "P4.DAT") dir = rs.activity_dir;
        else if (name == "P1.DAT" || name == "P2.DAT" || name == "P3.DAT" || name == "DDB.SYS" || name == "DCB.SYS")
            dir = rs.data_dir;
        else if (name.size() == 6 && name.ends_with(".DAT") && name[0] == 'P' && name[1] >= '5' && name[1] <= '7')
            dir = rs.definitions_dir;
        else if (name.size() == 7 && name.starts_with("CP") && name.ends_with(".DAT") && name[2] >= '5' && name[2] <= '7')
            dir = rs.definitions_dir;
    }
    path = dir != nullptr && dir[0] != '\0' ? join_path(dir, name.c_str()) : name;
    return path.c_str();
}

// Returns 1 once the list has been up, even when nothing was chosen, and 0 when it could not be
// shown. A choice is told by *out_key being Enter; otherwise it stays 0.
int pick_from_list(const ListDescriptor* descriptor, char* value, uint16_t* out_key, int value_width,
                   const char* title) {
    if (out_key) *out_key = 0;
    if (descriptor == nullptr || value_width < 0) return 0;
    const std::string name = upper(std::string(field_text(descriptor->file_name)));
    ListRun run;
    const int16_t st = open_file(&run.handle, list_file_path(name.c_str()), kModeReadOnly);
    if (st != 0 && st != kAlreadyOpen) return 0;
    const FileControlBlock* fcb = file_block(run.handle);
    if (fcb == nullptr) return 0;

    run.lettered = value != nullptr;
    run.description_width = list_description_width(*descriptor);
    run.description_offset = descriptor->description_offset;
    place_window(run, value_width);
    uint16_t* saved = nullptr;
    // Covers one row above and below the window and two columns on either side. From here on each
    // way out must give the area back through restore_screen_area.
    if (save_screen_area(&saved, run.left - 2, kListTop - 1, kListPageEntries + 2, run.width + 4) != 0) {
        show_message_box(kMsgNoMemory);
        return 0;
    }
    draw_block_window(run.left, kListTop, kListPageEntries, run.width, title ? title : "");

    // The start key: the prefix, and the value when one is given.
    const std::string prefix(field_text(descriptor->key_prefix));
    run.prefix_length = prefix.size();
    run.start = prefix;
    bool found = false;
    // A partly typed value narrows the list, a full one does not. With prefix A and width 5, "12"
    // gives start A12 and lists only codes that begin with 12; "12345" fills the field, so start
    // falls back to A and all codes of the prefix are listed.
    if (value != nullptr && value_width > 0 && !is_blank(value, value_width)) {
        char key[kKeyBufferSize + 1];
        std::snprintf(key, sizeof key, "%s%*.*s", prefix.c_str(), value_width, value_width, value);
        found = read_record(run.handle, key, nullptr) == 0;
        const std::string trimmed(field_text(key, std::strlen(key)));
        run.start = trimmed.size() - prefix.size() >= static_cast<size_t>(value_width) ? prefix : trimmed;
    }
    // At least one byte, so that the buffer passed to the reads is never empty.
    run.record.assign(fcb->max_record_length ? fcb->max_record_length : 1, 0);

    const bool name_sort = name_sort_set();
    const std::string shown_title = title ? title : "";
    // A start of one character suits both paths, as path 1 keys also open with the prefix
    // character before the description.
    if (contains(name, "P3") && name_sort && (found || run.start.size() == 1)) run.order = Order::Description;
    else if (contains(name, "P5") && contains(shown_title, "Folder")) run.order = Order::Folder;
    // A definitions file made without a folder path lists a folder in key order.
    if (start_read(run.handle, run.order == Order::Key ? 0 : 1, run.start.c_str()) == recman::kInvalidKeyNumber &&
        run.order == Order::Folder) {
        // Changing the order also changes where code_text looks for the code: after the prefix
        // again instead of at byte 7.
        run.order = Order::Key;
        start_read(run.handle, 0, run.start.c_str());
    }

    const int choice = run_list(run);
    if (choice >= 0) {
        if (value != nullptr) {
            // The value is a fixed field padded with blanks and without a terminator; a code
            // longer than the field is cut.
            std::memset(value, ' ', static_cast<size_t>(value_width));
            const std::string& code = run.entries[static_cast<size_t>(choice)];
            std::memcpy(value, code.data(), std::min(code.size(), static_cast<size_t>(value_width)));
        }
        if (out_key) *out_key = keys::kEnter;
    } else if (value != nullptr && !found) {
        // When nothing is chosen, a value that is no key on file is blanked, while one that was
        // found stays as typed.
        std::memset(value, ' ', static_cast<size_t>(value_width));
    }
    if (!run.any_shown) show_message_box(kMsgNothingFound);
    restore_screen_area(saved);
    return 1;
}
