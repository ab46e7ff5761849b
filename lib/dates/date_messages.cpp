// The default reporter: the library's message box for numbered messages
// and for a written-in text.
#include "lib/dates/date_messages.h"

#include "lib/messages/messages.h"

namespace {

uint16_t message_box(int number, MessageArgs args, const char* text) {
    return number == 0 ? show_text_box(text) : show_message_box_with(number, args);
}

MessageReporter g_reporter = message_box;

}  // namespace

uint16_t report_message_with(int number, MessageArgs args) { return g_reporter(number, args, nullptr); }
uint16_t report_text(const char* text) { return g_reporter(0, {}, text ? text : ""); }
void set_message_reporter(MessageReporter reporter) { g_reporter = reporter ? reporter : message_box; }
