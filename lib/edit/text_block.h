// The multi-line editor over a text block (lines x width characters, line
// after line, blank-padded): showing it, overwrite typing with word wrap,
// line splitting (Alt-S) and paragraph reflow (Alt-J). Edits the caller's
// text in place and keeps nothing between calls; the line edits are the
// shared core's (text_lines.h).
#pragma once

#include <cstdint>

// The cursor as screen column x and screen row y.
struct TextCursor {
    int x = 0;
    int y = 0;
};

// The place a block is shown: its lines and width, its column and top row.
struct TextBlockPlace {
    int lines = 0;
    int width = 0;
    int column = 0;
    int top_row = 0;
};

// Edits the block at (column, top row); returns the key that ended it:
// Left when the cursor leaves upwards, Enter downwards, Esc, or a key
// above 127 (above 191 with EUROCHAR).
uint16_t edit_text_block(char* text, int lines, int width, int column, int top_row);

// Clears the block's area to the background and writes every line,
// trailing blanks dropped, in the data colour.
void show_text_block(const char* text, int column, int top_row, int lines, int width);
// Writes one line (width characters) at (top row + line, column).
void show_text_line(const char* text, int line, int width, int column, int top_row);

// Typing `ch` at a line's last column: moves the word before it to the
// blank next line and the cursor after it, or the cursor to the next line
// when no word stands there; nothing when ch is a blank, the line is the
// last or the next line holds text.
void wrap_last_word(char* text, const TextBlockPlace& place, TextCursor& cursor, uint16_t ch);
// Alt-S: the rest of the cursor's line goes to a new line below at the same
// columns. Returns 1, or 0 (nothing done) when the last line holds text.
int split_text_line(char* text, const TextBlockPlace& place, const TextCursor& cursor);
// Alt-J: lays the words of the paragraph around `line` out again. A
// paragraph that needs more lines than it had takes blank lines from the
// end of the block, pushing the lines after it down; when there are not
// enough the text stays as it was. Returns 1 when the text changed.
int reflow_paragraph(char* text, int lines, int width, int line);

// Where the reflow is writing: a work area of `lines` lines of `width`.
struct ReflowOutput {
    char* text = nullptr;
    int lines = 0;
    int width = 0;
    int line = 0;
    int column = 0;
};
// Places one word and the blanks after it (the blanks that do not fit the
// line are left out); a word that does not fit starts the next line, one
// longer than a line is split. Returns 0, or 1 when the work area is full.
int append_reflow_word(ReflowOutput& out, const char* word, int length, int blanks_after);
