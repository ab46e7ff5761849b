// The shared core of the multi-line editors: line and character edits on
// a block of fixed-width lines, the word wrap's carry, and drawing lines.
#include "lib/edit/text_lines.h"

#include <cstring>
#include <string>

#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

// Carries the word that ends at the next-to-last position of `here` (it
// never takes in the line's first position) to the start of `next`.
int carry_word(char* here, char* next, int width) {
    // The scan starts at the last column, where the typed character belongs, so the word must end
    // one column before it. With width 10 and a word in columns 6 to 8, start goes from 9 down to
    // 6 and stops at the blank in column 5.
    int start = width - 1;   // the word is here[start .. width - 2]
    while (start - 1 >= 1 && static_cast<unsigned char>(here[start - 1]) > ' ') --start;
    const int length = width - 1 - start;
    // Nothing ends at the next-to-last column, so both lines stay as they are.
    if (length <= 0) return 0;
    std::memcpy(next, here + start, static_cast<size_t>(length));
    std::memset(here + start, ' ', static_cast<size_t>(length));
    return length;
}

// Without the cast, characters above 127 would compare as negative where char is signed and be
// shown as blanks.
char shown_char(char c) { return static_cast<unsigned char>(c) < ' ' ? ' ' : c; }

// A stored NUL becomes a blank here; left in, it would end the c_str() text early and hide the
// rest of the line.
std::string shown_line(const TextLines& t, int k) {
    std::string shown(static_cast<size_t>(t.width), ' ');
    const char* p = t.line(k);
    for (int i = 0; i < t.width; ++i) shown[static_cast<size_t>(i)] = shown_char(p[i]);
    return shown;
}

}  // namespace

bool TextLines::blank(int k) const { return field_is_blank(line(k), static_cast<size_t>(width)); }

void TextLines::delete_char(int k, int at) const {
    char* p = line(k);
    // memmove, because the two ranges overlap. At the last column zero bytes move and the
    // character just turns blank.
    std::memmove(p + at, p + at + 1, static_cast<size_t>(width - at - 1));
    p[width - 1] = ' ';
}

void TextLines::insert_blank(int k, int at) const {
    char* p = line(k);
    std::memmove(p + at + 1, p + at, static_cast<size_t>(width - at - 1));
    p[at] = ' ';
}

bool TextLines::insert_line(int k) const {
    if (k < 0 || k >= lines - 1) return false;
    std::memmove(line(k + 1), line(k), static_cast<size_t>(stride) * static_cast<size_t>(lines - 1 - k));
    std::memset(line(k), ' ', static_cast<size_t>(width));
    if (stride > width) line(k)[width] = '\0';
    return true;
}

void TextLines::delete_line(int k) const {
    std::memmove(line(k), line(k + 1), static_cast<size_t>(stride) * static_cast<size_t>(lines - 1 - k));
    std::memset(line(lines - 1), ' ', static_cast<size_t>(width));
    if (stride > width) line(lines - 1)[width] = '\0';
}

int TextLines::carry_word_down(int k) const {
    // -1 and 0 differ for the caller: -1 refuses the wrap, 0 means the line below is free but no
    // word came down.
    if (k + 1 >= lines || !blank(k + 1)) return -1;
    return carry_word(line(k), line(k + 1), width);
}

// Line k itself is not tested, so from a blank line the range still reaches into text directly
// above or below it.
void TextLines::paragraph_of(int k, int* first, int* last) const {
    *first = k;
    while (*first > 0 && !blank(*first - 1)) --*first;
    *last = k;
    while (*last + 1 < lines && !blank(*last + 1)) ++*last;
}

bool TextLines::rub_out(int* k, int* at) const {
    if (*at == 0) {
        if (*k == 0) return false;
        --*k;
        *at = width - 1;
    } else {
        --*at;
    }
    line(*k)[*at] = ' ';
    return true;
}

void show_lines_line(const TextLines& t, int k, int row, int column) {
    write_text_at(row, column, run_settings().data_colour, shown_line(t, k).c_str(), 0);
}

void show_lines(const TextLines& t, int first, int count, int column, int top_row) {
    if (count <= 0 || t.width <= 0) return;
    clear_area(top_row, column, top_row + count - 1, column + t.width - 1);
    for (int r = 0; r < count; ++r) {
        std::string shown = shown_line(t, first + r);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (!shown.empty()) write_text_at(top_row + r, column, run_settings().data_colour, shown.c_str(), 0);
    }
}
