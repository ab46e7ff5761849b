// prompt_task_list and its F7 list. A name is accepted only when its
// header record is there; the list walks key 0 from the typed prefix and
// shows the headers (keys of exactly 10 characters) with their descriptions.
#include "tasks/login/task_list_prompt.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/records/task_list_records.h"

namespace {

constexpr int kNameWidth = 10;
constexpr int kNameBuffer = 26;
// Rows 4 to 20 are 17 lines, one for each name of a page, so this count must change together with
// kFirstRow and kLastRow; the line letters then run from A to Q.
constexpr int kPageLines = 17;
constexpr int kFirstRow = 4;
constexpr int kLastRow = 20;
constexpr int kPromptRow = 10;
constexpr int kPromptColumn = 10;
constexpr int kFieldColumn = 26;
// The description follows the length word (2 bytes), the name (10) and the kind (2) of a
// TaskListHeader.
constexpr int kDescriptionOffset = 14;
constexpr uint16_t kRecordBuffer = kContactStepListBuffer;   // 908
constexpr char kTaskPrompt[] = "          Task:";

void clear_list_area() { clear_area(kFirstRow, 1, kLastRow, 78); }

void show_prompt() {
    write_text_at(kPromptRow, kPromptColumn, run_settings().prompt_colour, kTaskPrompt, 0);
}

// The line a typed letter names, or -1.
int chosen_line(uint16_t key, int lines) {
    // Masking alone would turn a code such as 0x0141 into 'A' and choose the first line, so codes
    // above one byte are refused first.
    if (key > 0xFF) return -1;
    const int c = std::toupper(key & 0xFF);
    // With 3 lines, A to C give 0 to 2 and D gives -1; with no lines every key gives -1.
    return c >= 'A' && c < 'A' + lines ? c - 'A' : -1;
}

// The names now on the screen, kept so that a letter can be turned back into its name after the
// walk has read further records.
struct Page {
    char names[kPageLines][kNameWidth + 3] = {};
    int lines = 0;
};

void show_line(Page& page, const char* name, const unsigned char* record) {
    const RunSettings& rs = run_settings();
    const int j = page.lines++;
    std::memcpy(page.names[j], name, kNameWidth);
    char letter[3] = {static_cast<char>('A' + j), ' ', '\0'};
    write_text_at(kFirstRow + j, 2, rs.prompt_colour, letter, 0);
    char text[48];
    // The stored description need not end in a zero byte, so the precision of 30 stops the read at
    // the field's end. The text takes at most 41 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.10s %30.30s", name, reinterpret_cast<const char*>(record) + kDescriptionOffset);
    write_text_at(kFirstRow + j, 4, rs.data_colour, text, 0);
}

// The walk's next header, 1; or 0 at the end of the list (the end of the
// file, another status, or a key beyond the prefix).
int next_header(int handle, unsigned char* record, uint16_t size, const char* prefix, size_t prefix_length,
                char* name) {
    for (;;) {
        // A record shorter than the one before would otherwise still show the end of the earlier
        // description.
        std::memset(record, 0, size);
        if (read_forward(handle, 0, record, size) != 0) return 0;
        char key[kKeyBufferSize + 1] = {};
        read_key(handle, key);
        // An empty prefix compares no characters and so matches every key.
        if (strncasecmp(key, prefix, prefix_length) != 0) return 0;
        // A header's key ends at its two zero kind bytes and measures 10. A key with a kind, such
        // as the name followed by "01", measures 12 and is passed over.
        if (std::strlen(key) != kNameWidth) continue;
        std::memcpy(name, key, kNameWidth);
        return 1;
    }
}

}  // namespace

void list_task_lists(int task_handle, char* name_field, uint16_t* ending_key) {
    *ending_key = 0;
    char prefix[kNameWidth + 1] = {};
    std::memcpy(prefix, name_field, kNameWidth);
    // The padding has to go before the comparison: "AB" followed by blanks would match only that
    // exact name, while "AB" matches every name that begins with it. A blank field becomes the
    // empty prefix and lists everything.
    trim_right(prefix);
    clear_list_area();
    check_file_error("start", task_handle, start_read(task_handle, 0, prefix));
    // The walk meets every record of the file, step parameters included.
    const FileControlBlock* file = file_block(task_handle);
    // Output step parameters take 2048 bytes, more than the 908 of a selection record, so the
    // file's own limit is used when it is larger. Without a control block the size stays 908.
    const uint16_t size = file && file->max_record_length > kRecordBuffer ? file->max_record_length : kRecordBuffer;
    std::unique_ptr<unsigned char[]> record(new (std::nothrow) unsigned char[size]);
    if (!record) {
        show_message_box(kMsgNoMemory);
        return;
    }
    Page page;
    bool any_shown = false;
    int choice = -1;
    bool left = false;
    char name[kNameWidth + 1] = {};
    while (choice < 0 && !left && next_header(task_handle, record.get(), size, prefix, std::strlen(prefix), name)) {
        // The test comes after a header has been read and before it is drawn, so a full page
        // pauses only when there is more to show. With 17 headers the list goes straight to the
        // closing question; with 18 it pauses, and the header in hand becomes line A of the next
        // page. A key press pauses a page early.
        if (page.lines == kPageLines || key_available()) {
            // The key that interrupted the list is taken out here, so that it does not also answer
            // the message box.
            if (key_available()) get_key();
            const uint16_t key = show_message_box(kMsgListPause);
            if (key == keys::kEsc) {
                left = true;
                break;
            }
            if ((choice = chosen_line(key, page.lines)) >= 0) break;
            clear_list_area();
            page.lines = 0;
        }
        show_line(page, name, record.get());
        any_shown = true;
    }
    // Reached without a choice only when the walk ran out. A letter can then name only a line of
    // the last page, because page.lines starts again at each page.
    if (choice < 0 && !left) {
        if (!any_shown) show_message_box(kMsgNothingFound);
        else choice = chosen_line(show_message_box(kMsgListEndChoose), page.lines);
    }
    if (choice >= 0) {
        std::memcpy(name_field, page.names[choice], kNameWidth);
        *ending_key = keys::kEnter;
    }
}

// Opens the task file, then edits the name until a header with that key is read or Esc is pressed.
// A failed read keeps the user in the loop with the typed text still in the field.
int prompt_task_list(bool company) {
    RunSettings& rs = run_settings();
    clear_list_area();
    std::unique_ptr<unsigned char[]> record(new (std::nothrow) unsigned char[kRecordBuffer]);
    if (!record) {
        show_message_box(kMsgNoMemory);
        return 1;
    }
    int handle = 0;
    const int16_t opened =
        open_file(&handle, join_path(rs.definitions_dir, company ? "CP7.DAT" : "P7.DAT"), kModeReadOnly);
    check_file_error(company ? "open CP7.dat" : "open P7.DAT", handle, opened);
    // A file that was already open is used as it is, and the close at the end is skipped for it,
    // so its earlier user keeps it open.
    if (opened != 0 && opened != kAlreadyOpen) return 1;
    char field[kNameBuffer] = {};
    // Ten blanks followed by zero bytes is the form of a header's key, which lets the field itself
    // serve as the key in the read below.
    std::memset(field, ' ', kNameWidth);
    show_prompt();
    int result = 1;
    for (;;) {
        const uint16_t key = edit_field(field, kPromptRow, kFieldColumn, kNameWidth, 'A', nullptr, 1);
        if (key == keys::kEsc) break;
        if (key == keys::kF7) {
            uint16_t ending = 0;
            // The ending key is not needed here: a chosen name is already in the field and goes on
            // to the read below without another Enter.
            list_task_lists(handle, field, &ending);
            clear_list_area();
            show_prompt();
        }
        if (is_blank(field, kNameWidth)) continue;
        // Key 0 of a header: the 10 characters and zero bytes.
        const int16_t st = check_file_error("read", handle, read_record(handle, field, record.get(), kRecordBuffer));
        if (st == 0) {
            std::snprintf(rs.task_list_name, sizeof rs.task_list_name, "%-10.10s", field);
            result = 0;
            break;
        }
    }
    if (opened == 0) close_file(handle);
    return result;
}
