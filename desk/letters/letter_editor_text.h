// The letter editor's text rules on a page of fixed lines: the effective
// length of a line (field references in square brackets do not count
// against the line width), the word carried down when typing reaches it,
// a line centred, and a paragraph reflowed word by word.
#pragma once

#include "lib/edit/text_lines.h"

// The line width W plus every character inside square brackets, the
// brackets included; 132 (the whole line) while a '[' is still open.
int effective_length(const char* line, int chars, int width);

// Typing `typed` at (k, c) when c has reached the line's effective
// length - 1: the word before the cursor goes to the start of the blank
// line below and the cursor follows it. true when the cursor moved; false
// (nothing done) for a blank, on the page's last line, or when the next
// line holds text.
bool wrap_for_typing(const TextLines& t, int* k, int* c, int width, char typed);

// The line's text placed at column (W - its length) / 2 (0 when it is not
// shorter than W); a blank line stays.
void centre_line(const TextLines& t, int k, int width);

// Reflows the paragraph around line k to the width: its first line's
// indent kept, one blank between words (two after '!', '?', and after
// '.' when a capital follows), a field reference one word. The paragraph
// grows into blank lines only: false, and nothing changed, when it would
// push text off the page's end.
bool reflow_paragraph(const TextLines& t, int k, int width);
