// The character writer and the text writers. The cursor is read and set
// once per character as the PC kit did; no scrolling at the bottom.
#include "lib/screen/screen_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/settings/run_settings.h"
#include "platform/video/text_screen.h"

namespace {

// Writes text into the screen cells at the cursor and leaves the cursor behind it, so consecutive
// writes join up. The writers meet in write_with_foreground, which stores plain characters
// directly and leaves the rest to put_video_char. The print functions first format into a buffer
// of fixed size and then call the matching write function. Background colour and display segment
// come from the run settings.
constexpr int kFormatBuffer = 200;

void write_with_foreground(int foreground, int page, const char* text) {
    const RunSettings& rs = run_settings();
    bool blink = (foreground & 0x80) != 0;
    // Plain characters that stay on the cursor's row go straight into the
    // cells (progress lines are written for every record); the rest take
    // the character writer's way.
    uint16_t* cells = display_cells();
    int row = 0, column = 0;
    get_cursor(page, &row, &column);
    const uint16_t attribute = static_cast<uint16_t>(cell_attribute(rs.background_colour, foreground, blink) << 8);
    const char* p = text;
    if (cells && row >= 0 && row < kScreenRows) {
        // Stops before the last column, because put_video_char does the wrap to the next row.
        while (*p && *p != '\t' && *p != '\n' && *p != '\r' && column >= 0 && column < kScreenColumns - 1)
            cells[row * kScreenColumns + column++] = static_cast<uint16_t>(attribute | static_cast<unsigned char>(*p++));
        // put_video_char reads its position from the cursor, so the cursor must be moved past the
        // direct part before the loop below.
        if (p != text) set_cursor(page, row, column);
    }
    for (; *p; ++p) put_video_char(static_cast<unsigned char>(*p), rs.background_colour, foreground, page, blink);
}

}  // namespace

uint16_t display_segment_from_equipment() {
    // Bits 4 and 5 of the BIOS equipment word are both set for a monochrome display.
    return (bios_equipment_word() & 0x30) == 0x30 ? kMonoSegment : kColourSegment;
}

uint16_t* display_cells() {
    RunSettings& rs = run_settings();
    // An unknown segment is worked out once and kept in the run settings for later calls.
    if (rs.display_segment != kMonoSegment && rs.display_segment != kColourSegment)
        rs.display_segment = display_segment_from_equipment();
    return display_memory(rs.display_segment);
}

uint8_t cell_attribute(int background, int foreground, bool blink) {
    // Background 1 and foreground 14 give 0x1E. Bit 0x80 of the foreground is masked off here, so
    // blinking has to be passed separately.
    return static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15) | (blink ? 0x80 : 0));
}

void hide_cursor() {
    uint8_t start = 0, end = 0;
    get_cursor_shape(&start, &end);
    set_cursor_shape(static_cast<uint8_t>(start | kCursorHideBit), end);
}

void show_cursor() {
    // Sets a fixed shape instead of the one before hide_cursor; mode 7 is the monochrome text
    // mode, whose characters are taller.
    if (video_mode() == 7) set_cursor_shape(12, 13);
    else set_cursor_shape(6, 7);
}

void put_video_char(unsigned char ch, int background, int foreground, int page, bool blink) {
    uint16_t* cells = display_cells();
    int row = 0, column = 0;
    get_cursor(page, &row, &column);
    switch (ch) {
        case '\t':
            if (column % 8 != 0) column = (column / 8 + 1) * 8;
            else if (column == 0) column = 8;
            break;
        case '\n':
            // A line feed keeps the column, so text needs '\r' as well to start at the left; in
            // the last row it does nothing.
            if (row < kScreenRows - 1) ++row;
            break;
        case '\r':
            column = 0;
            break;
        default: {
            int index = row * kScreenColumns + column;
            // Without display memory nothing is stored, but the cursor still advances.
            if (cells && index >= 0 && index < kScreenCells)
                cells[index] = static_cast<uint16_t>((cell_attribute(background, foreground, blink) << 8) | ch);
            if (++column > kScreenColumns - 1) {
                column = 0;
                // In the last row the text wraps to column 0 of that same row and overwrites it.
                if (row < kScreenRows - 1) ++row;
            }
        }
    }
    set_cursor(page, row, column);
}

void write_text_at(int row, int column, int foreground, const char* text, int page) {
    hide_cursor();
    set_cursor(page, row, column);
    write_with_foreground(foreground, page, text);
    // The cursor is visible afterwards even if the caller had hidden it before.
    show_cursor();
}

void write_text(int foreground, int page, const char* text) { write_with_foreground(foreground, page, text); }

void write_centred(int width, int foreground, int page, const char* text) {
    hide_cursor();
    if (width > kScreenColumns) width = kScreenColumns;
    int row = 0, column = 0;
    get_cursor(page, &row, &column);
    // Centres between column 0 and width, in the cursor's row: width 80 and 11 characters give 40
    // - 5 = 35. Text too long for the width starts at column 0.
    column = width / 2 - static_cast<int>(std::strlen(text)) / 2;
    set_cursor(page, row, column < 0 ? 0 : column);
    write_with_foreground(foreground, page, text);
    show_cursor();
}

void justify_text(const char* text, int width, char* out, int out_size) {
    if (out_size <= 0) return;
    std::vector<std::string> words;
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (p > start) words.emplace_back(start, p);
    }
    size_t letters = 0;
    for (const auto& w : words) letters += w.size();
    // Empty text gives -1 and the loop does not run; a single word gives 0 and gets no blanks
    // after it.
    int gaps = static_cast<int>(words.size()) - 1;
    int spare = width - static_cast<int>(letters);
    std::string result;
    for (size_t i = 0; i < words.size(); ++i) {
        result += words[i];
        if (static_cast<int>(i) == gaps) break;
        int blanks = 1;
        // The first gaps take the remainder: 10 letters in three words at width 15 leave 5 blanks
        // for 2 gaps, so 3 and then 2. With fewer spare blanks than gaps each gap gets one, and
        // the line runs past the width.
        if (gaps > 0 && spare >= gaps) blanks = spare / gaps + (static_cast<int>(i) < spare % gaps ? 1 : 0);
        result.append(static_cast<size_t>(blanks), ' ');
    }
    std::snprintf(out, static_cast<size_t>(out_size), "%s", result.c_str());
}

void write_justified(int width, int foreground, int page, const char* text) {
    // The extra screen width leaves room for the blanks that justifying adds to a text from
    // print_justified.
    char buf[kFormatBuffer + kScreenColumns];
    justify_text(text, width, buf, sizeof buf);
    write_text(foreground, page, buf);
}

void print_formatted(int foreground, int page, const char* format, ...) {
    char buf[kFormatBuffer];
    va_list ap;
    va_start(ap, format);
    // Text beyond 199 characters is cut, here and in the two functions below.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    write_text(foreground, page, buf);
}

void print_centred(int width, int foreground, int page, const char* format, ...) {
    char buf[kFormatBuffer];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    write_centred(width, foreground, page, buf);
}

void print_justified(int width, int foreground, int page, const char* format, ...) {
    char buf[kFormatBuffer];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    write_justified(width, foreground, page, buf);
}

void clear_area(int top, int left, int bottom, int right) {
    // Scrolling by 0 lines blanks the whole rectangle, corners included; the cursor is not set
    // here.
    scroll_up(top, left, bottom, right, 0, static_cast<uint8_t>(run_settings().clear_attribute));
}

void clear_screen() { clear_area(0, 0, kScreenRows - 1, kScreenColumns - 1); }
