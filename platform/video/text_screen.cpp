// The emulated display memory, equipment word, cursor and scrolling.
// Writers in the library store cells directly; mark_screen_changed tells
// the front ends that something moved.
#include "platform/video/text_screen.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Holds the emulated screen in one static state that the functions here reach through state().
// Writers store straight into the cells through a pointer from display_memory or screen_cells,
// which changes no counter, so they must call mark_screen_changed afterwards. The scrolls and the
// setters for what is shown do that themselves. A front end compares screen_generation with the
// value it last saw to learn whether to draw.
constexpr int kPages = 8;

struct ScreenState {
    uint16_t cells[kScreenCells];
    uint16_t equipment = kEquipmentColour;
    int cursor_row[kPages] = {};
    int cursor_column[kPages] = {};
    uint8_t shape_start = 6;
    uint8_t shape_end = 7;
    uint64_t generation = 1;
};

// Built on first use, so it is ready even for code that runs during static initialisation. Being
// static, it keeps pointers to its cells valid until the program ends. 0x0720 is a blank (20h)
// with attribute 07h.
ScreenState& state() {
    static ScreenState s = [] {
        ScreenState init;
        std::fill(std::begin(init.cells), std::end(init.cells), uint16_t{0x0720});
        return init;
    }();
    return s;
}

// Both bits must be set: 0x20 alone is colour.
bool monochrome() { return (state().equipment & 0x30) == 0x30; }

int clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

uint16_t bios_equipment_word() { return state().equipment; }

void set_bios_equipment_word(uint16_t word) {
    state().equipment = word;
    mark_screen_changed();
}

// Both adapters share the same cells; the equipment word decides just which segment answers.
uint16_t* display_memory(uint16_t segment) {
    uint16_t installed = monochrome() ? kMonoSegment : kColourSegment;
    return segment == installed ? state().cells : nullptr;
}

uint16_t* screen_cells() { return state().cells; }

int video_mode() { return monochrome() ? 7 : 3; }

void get_cursor(int page, int* row, int* column) {
    page = clamp(page, 0, kPages - 1);
    if (row) *row = state().cursor_row[page];
    if (column) *column = state().cursor_column[page];
}

void set_cursor(int page, int row, int column) {
    page = clamp(page, 0, kPages - 1);
    // Places beyond row 24 or column 79 are kept, up to 255, so a cursor can be parked off the
    // screen; the terminal drawing then hides it.
    state().cursor_row[page] = clamp(row, 0, 255);
    state().cursor_column[page] = clamp(column, 0, 255);
    if (page == 0) mark_screen_changed();
}

void set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    state().shape_start = start_line;
    state().shape_end = end_line;
    mark_screen_changed();
}

void get_cursor_shape(uint8_t* start_line, uint8_t* end_line) {
    if (start_line) *start_line = state().shape_start;
    if (end_line) *end_line = state().shape_end;
}

bool cursor_hidden() { return (state().shape_start & kCursorHideBit) != 0; }

namespace {

// Pulls the edges onto the screen in place; false means the window is reversed and the scroll does
// nothing.
bool clip_window(int& top, int& left, int& bottom, int& right) {
    top = clamp(top, 0, kScreenRows - 1);
    bottom = clamp(bottom, 0, kScreenRows - 1);
    left = clamp(left, 0, kScreenColumns - 1);
    right = clamp(right, 0, kScreenColumns - 1);
    return top <= bottom && left <= right;
}

void copy_row_part(int to_row, int from_row, int left, int right) {
    uint16_t* c = state().cells;
    std::memmove(&c[to_row * kScreenColumns + left], &c[from_row * kScreenColumns + left],
                 sizeof(uint16_t) * static_cast<size_t>(right - left + 1));
}

void blank_row_part(int row, int left, int right, uint8_t attribute) {
    uint16_t* c = state().cells;
    // The right column is included, hence the + 1. Attribute 1Fh gives cells of 0x1F20.
    std::fill(&c[row * kScreenColumns + left], &c[row * kScreenColumns + right + 1],
              static_cast<uint16_t>((attribute << 8) | ' '));
}

}  // namespace

void scroll_up(int top, int left, int bottom, int right, int line_count, uint8_t attribute) {
    if (!clip_window(top, left, bottom, right)) return;
    int height = bottom - top + 1;
    if (line_count <= 0 || line_count >= height) line_count = height;
    // Goes from the top down so that each row is read before it is overwritten. For rows 2 to 6
    // and 2 lines, rows 4 to 6 move to 2 to 4, then 5 and 6 are blanked. With the count equal to
    // the height nothing is copied and the whole window is blanked.
    for (int r = top; r + line_count <= bottom; ++r) copy_row_part(r, r + line_count, left, right);
    for (int r = bottom - line_count + 1; r <= bottom; ++r) blank_row_part(r, left, right, attribute);
    mark_screen_changed();
}

void scroll_down(int top, int left, int bottom, int right, int line_count, uint8_t attribute) {
    if (!clip_window(top, left, bottom, right)) return;
    int height = bottom - top + 1;
    if (line_count <= 0 || line_count >= height) line_count = height;
    // Goes from the bottom up for the same reason: in rows 2 to 6 by 2 lines, row 4 moves to 6
    // before row 2 replaces it.
    for (int r = bottom; r - line_count >= top; --r) copy_row_part(r, r - line_count, left, right);
    for (int r = top; r < top + line_count; ++r) blank_row_part(r, left, right, attribute);
    mark_screen_changed();
}

uint64_t screen_generation() { return state().generation; }

void mark_screen_changed() { ++state().generation; }

void reset_text_screen() {
    // Replaces the whole state, so the generation returns to 1; the cells come out as zeros and
    // need the fill below.
    state() = ScreenState();
    std::fill(std::begin(state().cells), std::end(state().cells), uint16_t{0x0720});
}
