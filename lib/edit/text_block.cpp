// The multi-line editor: key handling over the block, word wrap at the end
// of a line, line splitting and paragraph reflow. Only the changed line is
// drawn again after typing, Del and Ins; the whole block after a split or
// a reflow.
#include "lib/edit/text_block.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/edit/line_editor.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

using namespace keys;

namespace {

constexpr int kTabStop = 5;
constexpr int kWidestWrappedOnScreen = 78;

char* line_at(char* text, int width, int line) { return text + static_cast<size_t>(width) * line; }
const char* line_at(const char* text, int width, int line) { return text + static_cast<size_t>(width) * line; }

bool line_blank(const char* text, int width, int line) {
    return field_is_blank(line_at(text, width, line), static_cast<size_t>(width));
}

unsigned char shown_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < ' ' ? ' ' : u;
}

void draw_cell(int row, int column, char c) {
    const RunSettings& rs = run_settings();
    set_cursor(0, row, column);
    put_video_char(shown_char(c), rs.background_colour, rs.data_colour, 0, false);
    set_cursor(0, row, column);
}

bool admitted(uint16_t key, bool eurochar) {
    if (key >= 32 && key <= 126) return true;
    return eurochar && key >= 31 && key <= 176;
}

// The paragraph around `line`: its first and last lines.
void find_paragraph(const char* text, int lines, int width, int line, int& first, int& last) {
    first = line;
    while (first > 0 && !line_blank(text, width, first - 1)) --first;
    last = line;
    while (last + 1 < lines && !line_blank(text, width, last + 1)) ++last;
}

// The paragraph as one text: each line without its trailing blanks, then
// one blank, so that a line end ends a word and counts as a single blank.
std::string paragraph_text(const char* text, int width, int first, int last) {
    std::string flat;
    for (int k = first; k <= last; ++k) {
        const char* p = line_at(text, width, k);
        int n = width;
        while (n > 0 && p[n - 1] == ' ') --n;
        flat.append(p, static_cast<size_t>(n));
        flat += ' ';
    }
    return flat;
}

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// Blanks after a word that ends at `end` (one past its last character).
int blanks_after_word(const std::string& flat, size_t end) {
    const char last = flat[end - 1];
    if (last == '!' || last == '?') return 2;
    if (last == '.') {
        for (size_t i = end; i < end + 2 && i < flat.size(); ++i)
            if (is_capital(flat[i])) return 2;
    }
    return 1;
}

// Lays the paragraph's words into `out`; returns the lines used, or -1
// when they need more than the work area holds.
int lay_out_words(const std::string& flat, ReflowOutput& out) {
    size_t i = 0;
    while (i < flat.size()) {
        while (i < flat.size() && static_cast<unsigned char>(flat[i]) <= ' ') ++i;
        if (i >= flat.size()) break;
        size_t end = i;
        while (end < flat.size() && static_cast<unsigned char>(flat[end]) > ' ') ++end;
        if (append_reflow_word(out, flat.data() + i, static_cast<int>(end - i), blanks_after_word(flat, end)) != 0)
            return -1;
        i = end;
    }
    return out.column > 0 ? out.line + 1 : out.line;
}

}  // namespace

void show_text_line(const char* text, int line, int width, int column, int top_row) {
    const RunSettings& rs = run_settings();
    std::string shown(static_cast<size_t>(width), ' ');
    const char* p = line_at(text, width, line);
    for (int i = 0; i < width; ++i) shown[i] = static_cast<char>(shown_char(p[i]));
    write_text_at(top_row + line, column, rs.data_colour, shown.c_str(), 0);
}

void show_text_block(const char* text, int column, int top_row, int lines, int width) {
    if (lines <= 0 || width <= 0) return;
    const RunSettings& rs = run_settings();
    clear_area(top_row, column, top_row + lines - 1, column + width - 1);
    for (int k = 0; k < lines; ++k) {
        std::string shown;
        const char* p = line_at(text, width, k);
        for (int i = 0; i < width; ++i) shown += static_cast<char>(shown_char(p[i]));
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (!shown.empty()) write_text_at(top_row + k, column, rs.data_colour, shown.c_str(), 0);
    }
}

int carry_last_word(char* here, char* next, int width) {
    int start = width - 1;   // the word is here[start .. width - 2]
    while (start - 1 >= 1 && static_cast<unsigned char>(here[start - 1]) > ' ') --start;
    const int length = width - 1 - start;
    if (length <= 0) return 0;
    std::memcpy(next, here + start, static_cast<size_t>(length));
    std::memset(here + start, ' ', static_cast<size_t>(length));
    return length;
}

void wrap_last_word(char* text, const TextBlockPlace& place, TextCursor& cursor, uint16_t ch) {
    const int line = cursor.y - place.top_row;
    if (ch == ' ' || line + 1 >= place.lines || !line_blank(text, place.width, line + 1)) return;
    const int length = carry_last_word(line_at(text, place.width, line), line_at(text, place.width, line + 1),
                                       place.width);
    cursor.y += 1;
    cursor.x = place.column;
    if (length <= 0) return;
    if (place.width <= kWidestWrappedOnScreen) show_text_line(text, line, place.width, place.column, place.top_row);
    show_text_line(text, line + 1, place.width, place.column, place.top_row);
    cursor.x = place.column + length;
}

int split_text_line(char* text, const TextBlockPlace& place, const TextCursor& cursor) {
    const int w = place.width;
    const int line = cursor.y - place.top_row;
    const int at = cursor.x - place.column;
    if (line < 0 || line >= place.lines || at < 0 || at >= w) return 0;
    if (!line_blank(text, w, place.lines - 1)) return 0;
    std::memmove(line_at(text, w, line + 1), line_at(text, w, line),
                 static_cast<size_t>(w) * (place.lines - 1 - line));
    std::memset(line_at(text, w, line) + at, ' ', static_cast<size_t>(w - at));
    if (line + 1 < place.lines) std::memset(line_at(text, w, line + 1), ' ', static_cast<size_t>(at));
    show_text_block(text, place.column, place.top_row, place.lines, w);
    return 1;
}

int append_reflow_word(ReflowOutput& out, const char* word, int length, int blanks_after) {
    if (out.column > 0 && length > out.width - out.column) {
        ++out.line;
        out.column = 0;
    }
    for (int i = 0; i < length; ++i) {
        if (out.column >= out.width) {
            ++out.line;
            out.column = 0;
        }
        if (out.line >= out.lines) return 1;
        line_at(out.text, out.width, out.line)[out.column++] = word[i];
    }
    for (int b = 0; b < blanks_after && out.column < out.width; ++b) out.column++;   // the area is blank already
    return 0;
}

int reflow_paragraph(char* text, int lines, int width, int line) {
    if (line < 0 || line >= lines || width <= 0 || line_blank(text, width, line)) return 0;
    int first = 0, last = 0;
    find_paragraph(text, lines, width, line, first, last);
    const int had = last - first + 1;

    // Lines that may take a longer paragraph: the blank ones at the block's end.
    int spare = 0;
    while (spare < lines - 1 - last && line_blank(text, width, lines - 1 - spare)) ++spare;

    const size_t size = static_cast<size_t>(lines) * width;
    std::unique_ptr<char[]> work(new (std::nothrow) char[size]);
    if (!work) return 0;
    std::memset(work.get(), ' ', size);
    ReflowOutput out{work.get(), had + spare, width, 0, 0};
    const int used = lay_out_words(paragraph_text(text, width, first, last), out);
    if (used < 0) return 0;   // more lines than the block can give: leave it as it was

    // The lines after the paragraph follow the new one; lines past the end
    // are blank (when it grew, those dropped are the spare blank ones).
    const int after = lines - 1 - last;
    std::memmove(line_at(work.get(), width, used), line_at(text, width, last + 1),
                 static_cast<size_t>(width) * std::min(after, lines - first - used));
    const int filled = used + std::min(after, lines - first - used);
    std::memset(line_at(work.get(), width, filled), ' ', static_cast<size_t>(width) * (lines - first - filled));
    std::memcpy(line_at(text, width, first), work.get(), static_cast<size_t>(width) * (lines - first));
    return 1;
}

uint16_t edit_text_block(char* text, int lines, int width, int column, int top_row) {
    const bool eurochar = eurochar_set();
    const TextBlockPlace place{lines, width, column, top_row};
    for (size_t i = 0; i < static_cast<size_t>(lines) * width; ++i)
        if (static_cast<unsigned char>(text[i]) < ' ') text[i] = ' ';
    TextCursor c{column, top_row};
    const int last_column = column + width - 1;
    for (;;) {
        if (c.y < top_row) return kLeft;
        if (c.y >= top_row + lines) return kEnter;
        char* line = line_at(text, width, c.y - top_row);
        draw_cell(c.y, c.x, line[c.x - column]);
        wait_key_with_clock(c.y, c.x);
        const uint16_t key = get_key();
        if (key == kEsc) return kEsc;
        if (admitted(key, eurochar)) {
            if (c.x == last_column) wrap_last_word(text, place, c, key);
            if (c.y < top_row + lines) {
                line_at(text, width, c.y - top_row)[c.x - column] = static_cast<char>(key);
                draw_cell(c.y, c.x, static_cast<char>(key));
            }
            ++c.x;
        } else if (key == kBackspace) {
            if (--c.x < column) {
                c.x = last_column;
                --c.y;
            }
            if (c.y >= top_row) {
                line_at(text, width, c.y - top_row)[c.x - column] = ' ';
                draw_cell(c.y, c.x, ' ');
            }
        } else if (key == kDel) {
            const int at = c.x - column;
            std::memmove(line + at, line + at + 1, static_cast<size_t>(width - at - 1));
            line[width - 1] = ' ';
            show_text_line(text, c.y - top_row, width, column, top_row);
        } else if (key == kIns) {
            const int at = c.x - column;
            std::memmove(line + at + 1, line + at, static_cast<size_t>(width - at - 1));
            line[at] = ' ';
            show_text_line(text, c.y - top_row, width, column, top_row);
        } else if (key == kTab) {
            c.x = (c.x / kTabStop + 1) * kTabStop;
        } else if (key == kShiftTab) {
            c.x = c.x > 0 ? (c.x - 1) / kTabStop * kTabStop : 0;
            if (c.x < column) {
                c.x += width;
                --c.y;
            }
        } else if (key == kEnter) {
            c.x = column;
            ++c.y;
        } else if (key == kLeft) {
            if (--c.x < column) {
                c.x = last_column;
                --c.y;
            }
        } else if (key == kRight) {
            ++c.x;
        } else if (key == kUp) {
            --c.y;
        } else if (key == kDown) {
            ++c.y;
        } else if (key == keys::kAltS) {
            split_text_line(text, place, c);
        } else if (key == keys::kAltJ) {
            if (reflow_paragraph(text, lines, width, c.y - top_row))
                show_text_block(text, column, top_row, lines, width);
        } else if (key > (eurochar ? 191 : 127)) {
            return key;
        }
        while (c.x > last_column) {
            c.x -= width;
            ++c.y;
        }
    }
}
