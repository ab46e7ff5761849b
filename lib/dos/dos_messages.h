// The numbered messages the DOS-command runner shows, behind one seam
// until the message layer is linked in: message 30 (no memory to save the
// screen, in the message box), 4 (the command prompt) and 5 (press a key).
#pragma once

#include <cstdint>

constexpr int kMsgNoScreenMemory = 30;
constexpr int kMsgCommandPrompt = 4;
constexpr int kMsgPressAKey = 5;

// boxed: in the message box, waiting for a key (returned); otherwise at
// row and column in the colour (returns 0).
using DosMessageShow = uint16_t (*)(int number, bool boxed, int row, int column, int colour);

uint16_t show_dos_message(int number, bool boxed, int row = 0, int column = 0, int colour = 0);
// nullptr puts the stand-in back (it writes "message N" to standard error).
void set_dos_message_show(DosMessageShow show);
