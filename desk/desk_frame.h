// Two small screen routines the desk's screens share: the frame a desk
// screen is redrawn in, and the boxed one-line prompt for a new value.
#pragma once

// taskrun's frame with compdesk's two differences: the clear attribute is
// the comm file's, and message 1 stands in the bottom border at column 32.
void draw_desk_frame(const char* title);

// Asks for a new value in a box of 3 rows and 40 columns from row + 1:
// "Enter a new" and the prompt, then the field (length bytes at
// buffer + offset, cleared first) edited after the prompt. Returns 1 when
// the value is not blank, whatever key ended the edit, else 0.
int prompt_new_value(char* buffer, int offset, int length, const char* prompt, int row);
