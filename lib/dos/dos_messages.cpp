// The stand-in message seam of the DOS-command runner; see the header.
#include "lib/dos/dos_messages.h"

#include <cstdio>

#include "lib/keyboard/keyboard_input.h"

namespace {

uint16_t stand_in(int number, bool boxed, int, int, int) {
    std::fprintf(stderr, "message %d\n", number);
    return boxed ? get_key() : 0;
}

DosMessageShow g_show = stand_in;

}  // namespace

uint16_t show_dos_message(int number, bool boxed, int row, int column, int colour) {
    return g_show(number, boxed, row, column, colour);
}

void set_dos_message_show(DosMessageShow show) { g_show = show ? show : stand_in; }
