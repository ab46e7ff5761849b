// The line editor every typed line goes through (edit_line, edit_field),
// the key wait that keeps the clock at row 2, column 68 running, and the
// two helpers the editors share (is_blank, paint_field_text).
#pragma once

#include <cstdint>

constexpr int kClockRow = 2;
constexpr int kClockColumn = 68;
constexpr int kMaxFieldWidth = 80;

// Writes the clock (the date-and-time record refreshed, its time text) at
// row 2, column 68 in the data colour.
void show_clock();
// Waits until a key can be had and returns key_available's result (the key
// is not taken); rewrites the clock each new second and puts the cursor
// back at (row, column). Idle time sleeps in the keyboard's poll.
int16_t wait_key_with_clock(int row, int column);

// 1 when the first n characters are blanks, or a NUL comes before the
// first non-blank; n = 0 gives 1.
int is_blank(const char* text, int n);
// Writes length characters of text from index first at (row, column) in
// the data colour; nothing when previous_first equals first. With the
// underscore flag, the positions from which the window holds only blanks
// show as '_'.
void paint_field_text(int column, int row, const char* text, int length, int previous_first, int first,
                      int underscore);

// Edits a blank-padded field of width characters in a window of length
// columns at (row, column); returns the key that ended the edit. Type
// letters: a A c C z Z (see the editor); allowed lists the characters of
// types c and C; echo 0 shows '*' for typed characters.
uint16_t edit_line(char* buffer, int row, int column, int length, int width, char type, const char* allowed,
                   int echo);
uint16_t edit_field(char* buffer, int row, int column, int length, char type, const char* allowed, int echo);
