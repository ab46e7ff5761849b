// Direct text output: one routine that stores a character cell at the
// cursor, and the text writers built on it (at a place, at the cursor,
// centred, justified, printf-style), in the run settings' colours.
// Cells go straight into the display memory of the run settings' segment.
#pragma once

#include <cstdint>

// The segment the equipment word calls for: B000h on a monochrome adapter
// (bits 4 and 5 both set), B800h otherwise.
uint16_t display_segment_from_equipment();
// The cells of the run settings' display segment, choosing it again when it
// holds neither B000h nor B800h; nullptr when no adapter answers there.
uint16_t* display_cells();

// A cell's attribute: background (low 3 bits) times 16, foreground (low 4
// bits), and 80h when blink is set.
uint8_t cell_attribute(int background, int foreground, bool blink);

// Cursor shape: hidden, or shown as lines 6-7 (12-13 in video mode 7).
void hide_cursor();
void show_cursor();

void put_video_char(unsigned char ch, int background, int foreground, int page, bool blink);
void write_text_at(int row, int column, int foreground, const char* text, int page);
void write_text(int foreground, int page, const char* text);
void write_centred(int width, int foreground, int page, const char* text);
void write_justified(int width, int foreground, int page, const char* text);

// printf-style forms: formatted into a 200-byte buffer (longer results are
// cut) and written like the plain forms.
void print_formatted(int foreground, int page, const char* format, ...) __attribute__((format(printf, 3, 4)));
void print_centred(int width, int foreground, int page, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void print_justified(int width, int foreground, int page, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The text spread over width columns: words kept, the extra blanks shared
// out between them from the left; a single word or a text that does not
// fit comes back with single blanks.
void justify_text(const char* text, int width, char* out, int out_size);

// Blanks a rectangle (rows top..bottom, columns left..right) with the
// clear attribute of the run settings; clear_screen blanks all of it.
void clear_area(int top, int left, int bottom, int right);
void clear_screen();
