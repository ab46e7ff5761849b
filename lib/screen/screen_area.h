// Saved rectangles of the screen and the two framed window styles. A
// saved area is one block: four words (column, row, width, height), then
// height x width cells row by row.
#pragma once

#include <cstdint>

// Copies the rectangle into a new block (*out). Returns 1 when there is no
// memory (then *out is nullptr), else 0. Cells off the screen are saved as
// blanks and never written back.
int save_screen_area(uint16_t** out, int column, int row, int height, int width);
// Writes the block back where it came from and frees it (nullptr: nothing).
void restore_screen_area(uint16_t* block);

// Windows around the inner rectangle, with a frame one row above and below
// and two columns to the left and right; the title is centred in the top.
void draw_window(int column, int row, int height, int width, const char* title);
void draw_block_window(int column, int row, int height, int width, const char* title);
