// The letter module's message seam; by default the message box.
#include "letters/letter_messages.h"

#include "lib/messages/messages.h"

namespace {

LetterMessageShow g_show = show_message_box_with;

}  // namespace

uint16_t letter_message_with(int number, MessageArgs args) { return g_show(number, args); }

void set_letter_message_show(LetterMessageShow show) { g_show = show ? show : show_message_box_with; }
