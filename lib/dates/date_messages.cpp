// The default reporter: the library's message box for numbered messages,
// and the same box look for a written-in text.
#include "lib/dates/date_messages.h"

#include "lib/edit/line_editor.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

uint16_t text_box(const char* text) {
    const RunSettings& rs = run_settings();
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 0, 22, 2, 80);
    clear_area(22, 1, 23, 78);
    write_text_at(22, 2, rs.error_colour, text, 0);
    int prompt = show_message_at(23, 2, rs.error_colour, kMsgPressAKey);
    wait_key_with_clock(23, 3 + prompt < 79 ? 3 + prompt : 79);
    uint16_t key = get_key();
    restore_screen_area(saved);
    return key;
}

uint16_t message_box(int number, MessageArgs args, const char* text) {
    return number == 0 ? text_box(text) : show_message_box_with(number, args);
}

MessageReporter g_reporter = message_box;

}  // namespace

uint16_t report_message_with(int number, MessageArgs args) { return g_reporter(number, args, nullptr); }
uint16_t report_text(const char* text) { return g_reporter(0, {}, text ? text : ""); }
void set_message_reporter(MessageReporter reporter) { g_reporter = reporter ? reporter : message_box; }
