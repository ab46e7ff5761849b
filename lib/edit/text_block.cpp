// The multi-line editor: its key table over the block, word wrap at the
// end of a line, line splitting and paragraph reflow, on the shared core
// of text_lines.h. Only the changed line is drawn again after typing, Del
// and Ins; the whole block after a split or a reflow.
#include "lib/edit/text_block.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/edit/line_editor.h"
#include "lib/edit/text_lines.h"
#include "lib/keyboard/key_table.h"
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

TextLines block_lines(char* text, int lines, int width) {
    return TextLines{.text = text, .lines = lines, .width = width, .stride = width};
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
    show_lines_line(block_lines(const_cast<char*>(text), line + 1, width), line, top_row + line, column);
}

void show_text_block(const char* text, int column, int top_row, int lines, int width) {
    show_lines(block_lines(const_cast<char*>(text), lines, width), 0, lines, column, top_row);
}

void wrap_last_word(char* text, const TextBlockPlace& place, TextCursor& cursor, uint16_t ch) {
    const int line = cursor.y - place.top_row;
    if (ch == ' ') return;
    const int length = block_lines(text, place.lines, place.width).carry_word_down(line);
    if (length < 0) return;
    cursor.y += 1;
    cursor.x = place.column;
    if (length == 0) return;
    if (place.width <= kWidestWrappedOnScreen) show_text_line(text, line, place.width, place.column, place.top_row);
    show_text_line(text, line + 1, place.width, place.column, place.top_row);
    cursor.x = place.column + length;
}

int split_text_line(char* text, const TextBlockPlace& place, const TextCursor& cursor) {
    const int w = place.width;
    const int line = cursor.y - place.top_row;
    const int at = cursor.x - place.column;
    if (line < 0 || line >= place.lines || at < 0 || at >= w) return 0;
    if (!block_lines(text, place.lines, w).blank(place.lines - 1)) return 0;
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
    const TextLines block = block_lines(text, lines, width);
    if (line < 0 || line >= lines || width <= 0 || block.blank(line)) return 0;
    int first = 0, last = 0;
    block.paragraph_of(line, &first, &last);
    const int had = last - first + 1;

    // Lines that may take a longer paragraph: the blank ones at the block's end.
    int spare = 0;
    while (spare < lines - 1 - last && block.blank(lines - 1 - spare)) ++spare;

    const size_t size = static_cast<size_t>(lines) * width;
    std::unique_ptr<char[]> work(new (std::nothrow) char[size]);
    if (!work) return 0;
    std::memset(work.get(), ' ', size);
    ReflowOutput out{.text = work.get(), .lines = had + spare, .width = width, .line = 0, .column = 0};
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

namespace {

// One edit of a block: the cursor in screen places.
struct BlockEditor {
    TextLines block;
    TextBlockPlace place;
    TextCursor c;
    int last_column;

    int line() const { return c.y - place.top_row; }
    int at() const { return c.x - place.column; }
    void show_line() const { show_text_line(block.text, line(), place.width, place.column, place.top_row); }
    bool check(uint32_t, uint16_t) { return true; }
};

// From the block's first place the cursor goes above it, which ends the edit.
KeyResult rub_out_before(BlockEditor& ed, uint16_t&) {
    int k = ed.line(), at = ed.at();
    if (!ed.block.rub_out(&k, &at)) {
        ed.c = {ed.last_column, ed.place.top_row - 1};
        return KeyResult::kStay;
    }
    ed.c = {ed.place.column + at, ed.place.top_row + k};
    draw_cell(ed.c.y, ed.c.x, ' ');
    return KeyResult::kStay;
}

KeyResult delete_under_cursor(BlockEditor& ed, uint16_t&) {
    ed.block.delete_char(ed.line(), ed.at());
    ed.show_line();
    return KeyResult::kStay;
}

KeyResult open_blank(BlockEditor& ed, uint16_t&) {
    ed.block.insert_blank(ed.line(), ed.at());
    ed.show_line();
    return KeyResult::kStay;
}

// The tab stops count from the screen's left edge.
KeyResult next_tab_stop(BlockEditor& ed, uint16_t&) {
    ed.c.x = (ed.c.x / kTabStop + 1) * kTabStop;
    return KeyResult::kStay;
}

KeyResult previous_tab_stop(BlockEditor& ed, uint16_t&) {
    ed.c.x = ed.c.x > 0 ? (ed.c.x - 1) / kTabStop * kTabStop : 0;
    if (ed.c.x < ed.place.column) {
        ed.c.x += ed.place.width;
        --ed.c.y;
    }
    return KeyResult::kStay;
}

KeyResult to_next_line(BlockEditor& ed, uint16_t&) {
    ed.c.x = ed.place.column;
    ++ed.c.y;
    return KeyResult::kStay;
}

KeyResult step_left(BlockEditor& ed, uint16_t&) {
    if (--ed.c.x < ed.place.column) {
        ed.c.x = ed.last_column;
        --ed.c.y;
    }
    return KeyResult::kStay;
}

KeyResult step_right(BlockEditor& ed, uint16_t&) {
    ++ed.c.x;
    return KeyResult::kStay;
}

KeyResult line_up(BlockEditor& ed, uint16_t&) {
    --ed.c.y;
    return KeyResult::kStay;
}

KeyResult line_down(BlockEditor& ed, uint16_t&) {
    ++ed.c.y;
    return KeyResult::kStay;
}

KeyResult split_line(BlockEditor& ed, uint16_t&) {
    split_text_line(ed.block.text, ed.place, ed.c);
    return KeyResult::kStay;
}

KeyResult reflow(BlockEditor& ed, uint16_t&) {
    if (reflow_paragraph(ed.block.text, ed.place.lines, ed.place.width, ed.line()))
        show_text_block(ed.block.text, ed.place.column, ed.place.top_row, ed.place.lines, ed.place.width);
    return KeyResult::kStay;
}

KeyResult leave_edit(BlockEditor&, uint16_t&) { return KeyResult::kLeave; }

constexpr KeyRow<BlockEditor> kBlockKeys[] = {
    {.key = kEsc, .action = leave_edit},
    {.key = kBackspace, .action = rub_out_before},
    {.key = kDel, .action = delete_under_cursor},
    {.key = kIns, .action = open_blank},
    {.key = kTab, .action = next_tab_stop},
    {.key = kShiftTab, .action = previous_tab_stop},
    {.key = kEnter, .action = to_next_line},
    {.key = kLeft, .action = step_left},
    {.key = kRight, .action = step_right},
    {.key = kUp, .action = line_up},
    {.key = kDown, .action = line_down},
    {.key = kAltS, .action = split_line},
    {.key = kAltJ, .action = reflow},
};

// Overwrites the cursor's place, wrapping the word at a line's end.
void type_char(BlockEditor& ed, uint16_t key) {
    if (ed.c.x == ed.last_column) wrap_last_word(ed.block.text, ed.place, ed.c, key);
    if (ed.c.y < ed.place.top_row + ed.place.lines) {
        line_at(ed.block.text, ed.place.width, ed.line())[ed.at()] = static_cast<char>(key);
        draw_cell(ed.c.y, ed.c.x, static_cast<char>(key));
    }
    ++ed.c.x;
}

}  // namespace

uint16_t edit_text_block(char* text, int lines, int width, int column, int top_row) {
    const bool eurochar = eurochar_set();
    for (size_t i = 0; i < static_cast<size_t>(lines) * width; ++i)
        if (static_cast<unsigned char>(text[i]) < ' ') text[i] = ' ';
    BlockEditor ed{.block = block_lines(text, lines, width),
                   .place = {.lines = lines, .width = width, .column = column, .top_row = top_row},
                   .c = {column, top_row},
                   .last_column = column + width - 1};
    for (;;) {
        if (ed.c.y < top_row) return kLeft;
        if (ed.c.y >= top_row + lines) return kEnter;
        draw_cell(ed.c.y, ed.c.x, line_at(text, width, ed.line())[ed.at()]);
        wait_key_with_clock(ed.c.y, ed.c.x);
        uint16_t key = get_key();
        // A key of the table, a typed character, or a key above the
        // character range, which ends the edit.
        const KeyResult result = dispatch_key<BlockEditor>(ed, kBlockKeys, key);
        if (result == KeyResult::kLeave) return key;
        if (result == KeyResult::kNotMine) {
            if (admitted(key, eurochar)) type_char(ed, key);
            else if (key > (eurochar ? 191 : 127)) return key;
        }
        while (ed.c.x > ed.last_column) {
            ed.c.x -= width;
            ++ed.c.y;
        }
    }
}
