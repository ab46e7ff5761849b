// The DOS-command runner's message seam; by default the message layer.
#include "lib/dos/dos_messages.h"

#include "lib/messages/messages.h"

namespace {

// Sends each message through one replaceable function pointer, which starts out at the message
// layer and returns to it when null is set, so a call always has a target.
uint16_t from_message_layer(int number, bool boxed, int row, int column, int colour) {
    if (boxed) return show_message_box(number);
    show_message_at(row, column, colour, number);
    return 0;
}

DosMessageShow g_show = from_message_layer;

}  // namespace

uint16_t show_dos_message(int number, bool boxed, int row, int column, int colour) {
    return g_show(number, boxed, row, column, colour);
}

void set_dos_message_show(DosMessageShow show) { g_show = show ? show : from_message_layer; }
