// The lines of a multi-line text and the edits on them that the form's
// text block and the desk's notes share: characters in and out of a line,
// lines in and out of the text, the word carried down by the word wrap,
// the paragraph around a line and the drawing of the lines.
#pragma once

#include <cstddef>

struct TextLines {
    char* text = nullptr;
    int lines = 0;
    int width = 0;
    int stride = 0;   // bytes from a line to the next: a note line keeps a terminator after its width

    char* line(int k) const { return text + static_cast<size_t>(stride) * static_cast<size_t>(k); }
    // Blanks (or NULs) only.
    bool blank(int k) const;
    // Line k's characters from `at` move left over it; a blank comes in at the end.
    void delete_char(int k, int at) const;
    // A blank at `at`, the rest of line k moving right (its last character lost).
    void insert_blank(int k, int at) const;
    // A blank line at k, the lines from k moving down and the last lost;
    // false (nothing done) when k is outside the lines before the last.
    bool insert_line(int k) const;
    // Line k leaves, the lines after it move up and a blank line ends the text.
    void delete_line(int k) const;
    // Typing at line k's last column: the word before that column goes to
    // the start of the blank line below. Its length (0 when none stands
    // there), or -1 (no wrap) when k is the last line or the next holds text.
    int carry_word_down(int k) const;
    // The first and last lines of the paragraph (lines with text) around k.
    void paragraph_of(int k, int* first, int* last) const;
    // Backspace at (k, at): the place before it (the end of the line above
    // from a line's start) made blank, k and at moved there; false when
    // (k, at) is the text's first place.
    bool rub_out(int* k, int* at) const;
};

// Writes line k (width characters, control characters as blanks) at
// (row, column) in the data colour.
void show_lines_line(const TextLines& t, int k, int row, int column);
// Clears the area of `count` lines from line `first` shown from top_row
// and writes each of them without its trailing blanks.
void show_lines(const TextLines& t, int first, int count, int column, int top_row);
