// The 80 x 25 text screen as the PC had it: display memory of (character,
// attribute) cells at segment B800h (colour) or B000h (monochrome), the
// BIOS equipment word, cursor place and shape, and BIOS window scrolling.
#pragma once

#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenCells = kScreenRows * kScreenColumns;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;

// Equipment word bits 4-5: 10b 80-column colour, 11b monochrome.
constexpr uint16_t kEquipmentColour = 0x0020;
constexpr uint16_t kEquipmentMono = 0x0030;
// The hide bit of the cursor's start scan line.
constexpr uint8_t kCursorHideBit = 0x20;

uint16_t bios_equipment_word();
void set_bios_equipment_word(uint16_t word);   // tests choose the adapter

// The display memory of a segment: the 2000 cells (low byte character,
// high byte attribute) for the segment of the installed adapter, nullptr
// for any other segment.
uint16_t* display_memory(uint16_t segment);
// The cells the front ends draw, whichever adapter is installed.
uint16_t* screen_cells();

// The BIOS video mode: 7 on a monochrome adapter, 3 otherwise.
int video_mode();

// Cursor of a page (only page 0 is shown; other pages keep their own place).
void get_cursor(int page, int* row, int* column);
void set_cursor(int page, int row, int column);
void set_cursor_shape(uint8_t start_line, uint8_t end_line);
void get_cursor_shape(uint8_t* start_line, uint8_t* end_line);
bool cursor_hidden();

// BIOS scroll up of a window (rows top..bottom, columns left..right); lines
// 0 blanks the whole window. Blanked cells get the given attribute.
void scroll_up(int top, int left, int bottom, int right, int line_count, uint8_t attribute);
void scroll_down(int top, int left, int bottom, int right, int line_count, uint8_t attribute);

// Counts every change to cells or cursor, so front ends know when to draw.
uint64_t screen_generation();
void mark_screen_changed();

// Blank screen (attribute 07h), cursor home, colour adapter (tests).
void reset_text_screen();
