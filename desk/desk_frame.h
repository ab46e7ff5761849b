// Two small screen routines the desk's screens share: the frame a desk
// screen is redrawn in, and the boxed one-line prompt for a new value.
#pragma once

#include <cstdint>

// taskrun's frame with compdesk's two differences: the clear attribute is
// the comm file's, and message 1 stands in the bottom border at column 32.
void draw_desk_frame(const char* title);

// What a caller may add to the prompt box: a third line under the prompt,
// the byte the field is cleared with (zero by default), and where the key
// that ended the edit goes.
struct PromptBoxExtras {
    const char* third_line = nullptr;
    char fill = '\0';
    uint16_t* ended_by = nullptr;
};

// Asks for a new value in a box of 3 rows and 40 columns from row + 1:
// "Enter a new" and the prompt, then the field (length bytes at
// buffer + offset, cleared first) edited after the prompt. Returns 1 when
// the value is not blank, whatever key ended the edit, else 0.
int prompt_new_value(char* buffer, int offset, int length, const char* prompt, int row,
                     const PromptBoxExtras& extras = {});
