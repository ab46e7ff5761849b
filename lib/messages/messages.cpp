// Numbered messages: reading a text from MESSAGES.SYS, formatting it with
// the caller's typed arguments, writing it at a place or in the message
// box of rows 22 and 23, and the plain wait of whole seconds.
#include "lib/messages/messages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/edit/line_editor.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/message_records.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"

namespace {

constexpr const char* kMessageFile = "MESSAGES.SYS";
constexpr const char* kMismatchNote = " [arguments do not match]";

char g_text[kMessageTextMax + 1];

// The stored text, up to its NUL and never past the record's length.
std::string_view stored_text(const MessageRecord& rec) {
    int length = rec.length < kMessageRecordSize ? rec.length : kMessageRecordSize;
    if (length <= kMessageTextOffset) return {};
    size_t room = static_cast<size_t>(length - kMessageTextOffset);
    const void* nul = std::memchr(rec.text, '\0', room);
    return {rec.text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - rec.text) : room};
}

// A text whose conversions do not fit its arguments is shown as written,
// with a note, so the fault is visible and nothing is read past the
// arguments.
void fallback_text(std::string_view raw) {
    const size_t note = std::strlen(kMismatchNote);
    const size_t keep = raw.size() < kMessageTextMax - note ? raw.size() : kMessageTextMax - note;
    if (keep > 0) std::memcpy(g_text, raw.data(), keep);
    std::memcpy(g_text + keep, kMismatchNote, note);
    g_text[keep + note] = '\0';
}

// The message box over rows 22 and 23. Run unattended, a box that only
// informs goes on at once as if Enter had been pressed; one that needs an
// answer ends the run after saying so.
uint16_t message_box(const char* shown, bool needs_answer) {
    const std::string text = shown;   // the prompt below reuses the text buffer
    const RunSettings& rs = run_settings();
    if (keyboard_unattended()) {
        write_text_at(22, 2, rs.error_colour, text.c_str(), 0);
        tell_unattended(text.c_str());
        if (!needs_answer) return keys::kEnter;
        std::fprintf(stderr, "the question above needs an answer, and there is no terminal to give it\n");
        end_of_key_script();
    }
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 0, 22, 2, 80);   // without memory the rows are not restored
    clear_area(22, 1, 23, 78);
    write_text_at(22, 2, rs.error_colour, text.c_str(), 0);
    int prompt_length = show_message_at_with(23, 2, rs.error_colour, kMsgPressAKey, {});
    int cursor_column = 2 + prompt_length + 1;
    wait_key_with_clock(23, cursor_column < 79 ? cursor_column : 79);
    uint16_t key = get_key();
    restore_screen_area(saved);
    return key;
}

}  // namespace

void tell_unattended(const char* text) {
    if (!keyboard_unattended() || *text == '\0') return;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
}

const char* message_text(int number, MessageArgs args) {
    std::memset(g_text, 0, sizeof g_text);
    int handle = 0;
    int16_t st = open_file(&handle, kMessageFile, kModeReadOnly);
    if (st != 0 && st != kAlreadyOpen) {
        std::snprintf(g_text, sizeof g_text, "Unable to open the message file - File Error: %d", st);
        return g_text;
    }
    char key[16] = {};
    std::snprintf(key, sizeof key, "%04d", number);
    MessageRecord rec{};
    if (number < 0 || number > 9999 || read_record(handle, key, &rec, sizeof rec) != 0) {
        std::snprintf(g_text, sizeof g_text, "Message %s is missing", key);
        return g_text;
    }
    const std::string_view text = stored_text(rec);
    if (!format_message_text(text, args, g_text, sizeof g_text)) fallback_text(text);
    return g_text;
}

int show_message_at_with(int row, int column, int colour, int number, MessageArgs args) {
    const char* text = message_text(number, args);
    write_text_at(row, column, colour, text, 0);
    if (number != kMsgPressAKey) tell_unattended(text);
    return static_cast<int>(std::strlen(text));
}

int show_label_at(int row, int column, int colour, int number) {
    const char* text = message_text(number, {});
    write_text_at(row, column, colour, text, 0);
    return static_cast<int>(std::strlen(text));
}

void tell_label(int number, const char* figures) {
    const std::string_view more(figures);
    const size_t first = more.find_first_not_of(' ');
    // A label without its figures says nothing.
    if (!keyboard_unattended() || first == std::string_view::npos) return;
    std::string line = message_text(number, {});
    line.append(" ").append(more.substr(first, more.find_last_not_of(' ') - first + 1));
    tell_unattended(line.c_str());
}

uint16_t show_message_box_with(int number, MessageArgs args) {
    return message_box(message_text(number, args), message_needs_answer(number));
}

uint16_t show_text_box(const char* text) { return message_box(text, false); }

uint16_t show_text_box_and_tell(const char* text) {
    // Unattended, the box itself writes it to standard error.
    if (!keyboard_unattended()) tell_on_stderr(text);
    return message_box(text, false);
}

void wait_seconds(int count) {
    if (count <= 0) return;
    const int64_t end = monotonic_ms() + static_cast<int64_t>(count) * 1000;
    for (int64_t now = monotonic_ms(); now < end; now = monotonic_ms()) sleep_ms(end - now);
}
