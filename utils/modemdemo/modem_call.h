// modemdemo's scripted call: the modem dialogue typed onto the text
// screen, the dialling sound on the speaker and the transfer window, every
// wait in BIOS clock ticks measured on the monotonic clock.
#pragma once

#include <cstdint>

constexpr int kStatusColour = 15;
constexpr int kDialogueColour = 7;

// Waits the ticks (about 18.2 a second) on the monotonic clock.
void wait_ticks(int ticks);
// The text at row and column, one character at a time in the colour,
// waiting `delay` ticks before each when it is not 0; a '\n' moves the
// cursor to the start of the next row.
void type_text(int row, int column, int colour, int delay, const char* text);
// The dialling sound: each tone of the table for 3 ticks, then 5 ticks.
void play_dial_tones();
// The whole call, in its order.
void modemdemo_main();
