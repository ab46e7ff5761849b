// The numbered messages the DOS-command runner shows, behind one seam that
// tests replace: message 30 (no memory to save the screen, in the message
// box), 4 (the command prompt) and 5 (press a key after a typed command).
#pragma once

#include <cstdint>

#include "lib/messages/message_numbers.h"

// boxed: in the message box, waiting for a key (returned); otherwise at
// row and column in the colour (returns 0).
using DosMessageShow = uint16_t (*)(int number, bool boxed, int row, int column, int colour);

uint16_t show_dos_message(int number, bool boxed, int row = 0, int column = 0, int colour = 0);
// nullptr puts the message layer back (show_message_box, show_message_at).
void set_dos_message_show(DosMessageShow show);
