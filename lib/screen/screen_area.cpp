// Save, restore and the framed windows. Windows are composed in a saved
// block and copied to the screen at once, so they appear without flicker.
#include "lib/screen/screen_area.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/video/text_screen.h"

namespace {

// Saves screen rectangles in allocated blocks and puts them back; the windows are drawn through
// the same pair of functions. draw_framed clears the area, saves it, writes frame and title into
// the block and restores it. Each block must go to restore_screen_area exactly once, since that
// call also frees it.
constexpr int kHeader = 4;
constexpr int kTitleChars = 15;

bool on_screen(int row, int column) {
    return row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
}

// Needs the width in block[2] first. With a width of 10, row 2 and column 3 lie at 4 + 20 + 3 =
// 27.
uint16_t* cell_of(uint16_t* block, int r, int c) { return &block[kHeader + r * block[2] + c]; }

struct FrameChars {
    uint8_t top_left, top, top_right, left, right, bottom_left, bottom, bottom_right;
};

void draw_framed(int column, int row, int height, int width, const char* title, const FrameChars& f,
                 int foreground) {
    const RunSettings& rs = run_settings();
    char shown[kTitleChars + 1] = {};
    if (title) {
        // strncpy writes no zero after 15 or more characters; the zeroed sixteenth byte ends the
        // text.
        std::strncpy(shown, title, kTitleChars);
        trim_right(shown);
    }
    int title_length = static_cast<int>(std::strlen(shown));
    // Makes room for the title and its two blanks: a title of 15 in a width of 10 widens the
    // window to 19.
    if (title_length > width) width = title_length + 4;
    if (height < 0) height = 0;
    if (width < 0) width = 0;

    // These edges are inclusive. Column 10, row 5, height 3 and width 20 give rows 4 to 8 and
    // columns 8 to 31, the same 5 by 24 cells that are saved below.
    int top = row - 1, left = column - 2, bottom = row + height, right = column + width + 1;
    uint8_t clear = cell_attribute(rs.background_colour, 0, false);
    for (int pass = 0; pass < 2; ++pass) scroll_up(top, left, bottom, right, 0, clear);

    uint16_t* block = nullptr;
    // The area is already cleared here, so the block holds no earlier text; a caller who wants
    // that back must save it before drawing. If no block can be had, the cleared area stays
    // without a frame.
    if (save_screen_area(&block, left, top, height + 2, width + 4) != 0) return;
    int rows = height + 2, columns = width + 4;
    // The attribute is the cell's high byte and the character its low byte; bit 0x80 of the
    // foreground asks for blinking.
    uint16_t attr = static_cast<uint16_t>(cell_attribute(rs.background_colour, foreground, (foreground & 0x80) != 0) << 8);
    auto put = [&](int r, int c, uint8_t ch) { *cell_of(block, r, c) = static_cast<uint16_t>(attr | ch); };
    for (int c = 1; c < columns - 1; ++c) {
        put(0, c, f.top);
        put(rows - 1, c, f.bottom);
    }
    for (int r = 1; r < rows - 1; ++r) {
        put(r, 0, f.left);
        put(r, columns - 1, f.right);
    }
    put(0, 0, f.top_left);
    put(0, columns - 1, f.top_right);
    put(rows - 1, 0, f.bottom_left);
    put(rows - 1, columns - 1, f.bottom_right);
    if (title_length > 0) {
        char text[kTitleChars + 3];
        std::snprintf(text, sizeof text, " %s ", shown);
        int length = static_cast<int>(std::strlen(text));
        int at = (width - length) / 2;
        if (at < 1) at = 1;   // never over the corner
        for (int i = 0; i < length && at + i < columns - 1; ++i)
            put(0, at + i, static_cast<uint8_t>(text[i]));
    }
    restore_screen_area(block);
}

}  // namespace

int save_screen_area(uint16_t** out, int column, int row, int height, int width) {
    *out = nullptr;
    // The limits leave room for the frame around a full-screen inner rectangle, two rows and four
    // columns more than the screen.
    if (height < 0 || width < 0 || height > kScreenRows + 2 || width > kScreenColumns + 4) return 1;
    auto* block = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * static_cast<size_t>(kHeader + height * width)));
    if (block == nullptr) return 1;
    // A frame may start off the screen: column -2 is stored as 65534 and becomes -2 again through
    // int16_t when restored.
    block[0] = static_cast<uint16_t>(column);
    block[1] = static_cast<uint16_t>(row);
    block[2] = static_cast<uint16_t>(width);
    block[3] = static_cast<uint16_t>(height);
    const uint16_t* cells = screen_cells();
    // Full-width rows lie one behind the other in screen memory, so one copy takes them all; other
    // areas go cell by cell with a bounds test.
    if (column == 0 && width == kScreenColumns && row >= 0 && row + height <= kScreenRows) {
        std::memcpy(block + kHeader, cells + row * kScreenColumns, sizeof(uint16_t) * static_cast<size_t>(height * width));
    } else {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                *cell_of(block, r, c) = on_screen(row + r, column + c)
                                            ? cells[(row + r) * kScreenColumns + column + c]
                                            : uint16_t{0x0720};
    }
    *out = block;
    return 0;
}

void restore_screen_area(uint16_t* block) {
    if (block == nullptr) return;
    int column = static_cast<int16_t>(block[0]), row = static_cast<int16_t>(block[1]);
    int width = block[2], height = block[3];
    uint16_t* cells = screen_cells();
    if (column == 0 && width == kScreenColumns && row >= 0 && row + height <= kScreenRows) {
        std::memcpy(cells + row * kScreenColumns, block + kHeader, sizeof(uint16_t) * static_cast<size_t>(height * width));
    } else {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                if (on_screen(row + r, column + c))
                    cells[(row + r) * kScreenColumns + column + c] = *cell_of(block, r, c);
    }
    // The caller's pointer is dead after this and must not be restored again.
    std::free(block);
    mark_screen_changed();
}

void draw_window(int column, int row, int height, int width, const char* title) {
    // The codes are assigned by position, in the field order of FrameChars.
    static const FrameChars kSingle{0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
    draw_framed(column, row, height, width, title, kSingle, run_settings().frame_colour);
}

void draw_block_window(int column, int row, int height, int width, const char* title) {
    static const FrameChars kBlock{0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF};
    draw_framed(column, row, height, width, title, kBlock, run_settings().prompt_colour);
}
