// The direct text writers, windows, saved areas and string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dos/path_building.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "tests/support/screen_cells.h"

namespace {

// Writes text through the output functions and reads the screen cells back, so positions,
// characters and attributes are checked as they were stored. A test sets the cursor or passes a
// row and column, calls a writer, then looks at the cells or the cursor. The writers take colours
// and the display segment from the global run settings, so the fixture resets both screen and
// settings before each test. The helper tests at the end use their own buffers and need no
// fixture.
class ScreenOutput : public ::testing::Test {
protected:
    void SetUp() override {
        reset_text_screen();
        reset_run_settings();
    }
};

TEST_F(ScreenOutput, CursorWrapsAtTheLastRowWithoutScrolling) {
    set_cursor(0, 24, 79);
    put_video_char('A', 0, 7, 0, false);
    int row, column;
    get_cursor(0, &row, &column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 0);
    put_video_char('B', 0, 7, 0, false);
    EXPECT_EQ(screen_char(24, 79), 'A');
    EXPECT_EQ(screen_char(24, 0), 'B');
    EXPECT_EQ(screen_char(23, 0), ' ');

    set_cursor(0, 3, 79);
    put_video_char('C', 0, 7, 0, false);
    get_cursor(0, &row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 0);
}

TEST_F(ScreenOutput, ControlCharactersMoveTheCursor) {
    struct Case {
        int column;
        unsigned char ch;
        int row_after, column_after;
    } cases[] = {
        {8, '\t', 5, 8}, {9, '\t', 5, 16}, {0, '\t', 5, 8}, {15, '\t', 5, 16}, {30, '\r', 5, 0}, {30, '\n', 6, 30},
    };
    // A tab moves on to a multiple of 8: 9 and 15 go to 16 and 0 goes to 8, but a cursor already
    // at 8 stays there. Carriage return keeps the row, line feed keeps the column.
    for (const auto& c : cases) {
        set_cursor(0, 5, c.column);
        put_video_char(c.ch, 0, 7, 0, false);
        int row, column;
        get_cursor(0, &row, &column);
        EXPECT_EQ(row, c.row_after) << int(c.ch) << " at " << c.column;
        EXPECT_EQ(column, c.column_after) << int(c.ch) << " at " << c.column;
    }
    set_cursor(0, 24, 3);
    put_video_char('\n', 0, 7, 0, false);
    int row, column;
    get_cursor(0, &row, &column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(screen_text(5, 0, 40), std::string(40, ' '));   // nothing stored
}

TEST_F(ScreenOutput, TextRunsOnAsTheCharacterWriterWouldPutIt) {
    // Through the end of a row, and with control characters inside.
    set_cursor(0, 7, 76);
    write_text(14, 0, "ABCDEF");
    EXPECT_EQ(screen_text(7, 76, 4), "ABCD");
    EXPECT_EQ(screen_text(8, 0, 2), "EF");
    int row, column;
    get_cursor(0, &row, &column);
    EXPECT_EQ(row, 8);
    EXPECT_EQ(column, 2);
    // From column 2, "ab" ends at column 4, the tab moves to 8 for the c, and the return sends the
    // d to column 0.
    write_text_at(10, 2, 14, "ab\tc\rd", 0);
    EXPECT_EQ(screen_text(10, 0, 9), "d ab    c");
    get_cursor(0, &row, &column);
    EXPECT_EQ(column, 1);
}

TEST_F(ScreenOutput, AttributeCombinesBackgroundForegroundAndBlink) {
    // The background is shifted left by 4 and joined with the foreground: 1 and 14 give 0x10 +
    // 0x0E = 0x1E. Bit 7 of the foreground is the blink bit, so 0x8C gives 0x9C.
    run_settings().background_colour = 1;
    write_text_at(2, 4, 14, "x", 0);
    EXPECT_EQ(screen_attr(2, 4), 0x1E);
    write_text_at(2, 5, 0x8C, "y", 0);
    EXPECT_EQ(screen_attr(2, 5), 0x9C);
    run_settings().background_colour = 0x0F;   // only the low 3 bits count
    write_text_at(2, 6, 0x17, "z", 0);
    EXPECT_EQ(screen_attr(2, 6), 0x77);
}

TEST_F(ScreenOutput, WriteTextAtShowsTheCursorForTheAdapter) {
    write_text_at(1, 1, 7, "abc", 0);
    uint8_t start, end;
    get_cursor_shape(&start, &end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(screen_text(1, 1, 3), "abc");

    set_bios_equipment_word(kEquipmentMono);
    run_settings().display_segment = 0;   // neither segment: chosen again
    write_text_at(1, 1, 7, "m", 0);
    EXPECT_EQ(run_settings().display_segment, kMonoSegment);
    get_cursor_shape(&start, &end);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 13);
    EXPECT_EQ(screen_char(1, 1), 'm');
}

TEST_F(ScreenOutput, SegmentWithoutAnAdapterWritesNothing) {
    set_bios_equipment_word(kEquipmentMono);
    // This is one of the two known segments, so it is kept rather than chosen again, although the
    // equipment word names the other adapter.
    run_settings().display_segment = kColourSegment;
    write_text_at(0, 0, 7, "lost", 0);
    EXPECT_EQ(screen_text(0, 0, 4), "    ");
    EXPECT_EQ(display_segment_from_equipment(), kMonoSegment);
    set_bios_equipment_word(kEquipmentColour);
    EXPECT_EQ(display_segment_from_equipment(), kColourSegment);
}

TEST_F(ScreenOutput, CentredAndFormattedText) {
    set_cursor(0, 7, 33);
    write_centred(80, 7, 0, "abcd");
    EXPECT_EQ(screen_text(7, 38, 4), "abcd");
    set_cursor(0, 8, 0);
    print_centred(200, 7, 0, "%d-%s", 42, "x");   // width above 80 counts as 80
    EXPECT_EQ(screen_text(8, 38, 4), "42-x");
    set_cursor(0, 9, 2);
    print_formatted(7, 0, "%5ld|", 123L);
    EXPECT_EQ(screen_text(9, 2, 6), "  123|");
    std::string long_text(300, 'q');
    set_cursor(0, 10, 0);
    print_formatted(7, 0, "%s", long_text.c_str());   // cut at the 200-byte buffer
    int row, column;
    get_cursor(0, &row, &column);
    // 199 characters and the terminator fill the buffer. From row 10 that is two full rows and 39
    // cells, so the cursor ends at row 12, column 39.
    EXPECT_EQ(row * 80 + column, 10 * 80 + 199);
}

TEST_F(ScreenOutput, JustifiedTextSharesBlanksFromTheLeft) {
    char out[100];
    // 13 characters widened to 17 leave 4 blanks for 2 gaps, so both grow from 1 to 3.
    justify_text("one two three", 17, out, sizeof out);
    EXPECT_STREQ(out, "one   two   three");
    // A run of blanks is one gap and keeps its own length: the 2 extra blanks turn gaps of 2 and 1
    // into 3 and 2.
    justify_text("a  b c", 8, out, sizeof out);
    EXPECT_STREQ(out, "a   b  c");
    // With no gap to widen, or with text longer than the width, the text is copied unchanged and
    // not cut.
    justify_text("single", 20, out, sizeof out);
    EXPECT_STREQ(out, "single");
    justify_text("too long for it", 5, out, sizeof out);
    EXPECT_STREQ(out, "too long for it");
    set_cursor(0, 3, 0);
    print_justified(10, 7, 0, "%s %s", "ab", "cd");
    EXPECT_EQ(screen_text(3, 0, 10), "ab      cd");
}

TEST_F(ScreenOutput, SaveAndRestoreRectangles) {
    write_text_at(4, 10, 7, "hello", 0);
    write_text_at(0, 0, 7, "full", 0);
    uint16_t* part = nullptr;
    uint16_t* rows = nullptr;
    // The arguments run column, row, height, width, but the header stores column, row, width,
    // height. The restore takes its place and size from that header.
    ASSERT_EQ(save_screen_area(&part, 10, 4, 1, 5), 0);
    ASSERT_EQ(save_screen_area(&rows, 0, 0, 2, 80), 0);
    EXPECT_EQ(part[0], 10);
    EXPECT_EQ(part[1], 4);
    EXPECT_EQ(part[2], 5);
    EXPECT_EQ(part[3], 1);
    clear_screen();
    restore_screen_area(part);
    restore_screen_area(rows);
    EXPECT_EQ(screen_text(4, 10, 5), "hello");
    EXPECT_EQ(screen_text(0, 0, 4), "full");

    uint16_t* edge = nullptr;   // partly off the screen: no overrun
    // Of the 4 rows and 6 columns asked for, just rows 23 and 24 and columns 78 and 79 exist.
    ASSERT_EQ(save_screen_area(&edge, 78, 23, 4, 6), 0);
    restore_screen_area(edge);
    // A negative height is refused with 1, and the pointer left from the save above is overwritten
    // with null.
    EXPECT_EQ(save_screen_area(&edge, 0, 0, -1, 5), 1);
    EXPECT_EQ(edge, nullptr);
}

TEST_F(ScreenOutput, WindowFrameAndTitle) {
    run_settings().frame_colour = 11;
    run_settings().background_colour = 1;
    write_text_at(10, 20, 7, "under", 0);
    // Position and size describe the text area. The frame lies one row above and below it and two
    // columns out at the sides (20 - 2 = 18, 20 + 20 + 1 = 41), which leaves a blank column left
    // and right of the text.
    draw_window(20, 10, 3, 20, "Title");
    EXPECT_EQ(screen_char(9, 18), 0xDA);
    EXPECT_EQ(screen_char(9, 41), 0xBF);
    EXPECT_EQ(screen_char(13, 18), 0xC0);
    EXPECT_EQ(screen_char(13, 41), 0xD9);
    EXPECT_EQ(screen_char(9, 19), 0xC4);
    EXPECT_EQ(screen_char(13, 30), 0xC4);
    EXPECT_EQ(screen_char(11, 18), 0xB3);
    EXPECT_EQ(screen_char(11, 41), 0xB3);
    EXPECT_EQ(screen_attr(9, 18), 0x1B);
    EXPECT_EQ(screen_text(10, 19, 22), std::string(22, ' '));   // cleared inside
    EXPECT_EQ(screen_attr(10, 20), 0x10);
    // " Title " (7) at (20 - 7) / 2 = 6 cells from the left edge.
    EXPECT_EQ(screen_text(9, 24, 7), " Title ");
    EXPECT_EQ(screen_char(9, 23), 0xC4);
}

TEST_F(ScreenOutput, WindowWidensForALongTitleAndCutsItAt15) {
    draw_window(10, 5, 1, 4, "A very long title text");   // 15: "A very long tit"
    // width becomes 15 + 4 = 19: right corner at 10 + 19 + 1.
    EXPECT_EQ(screen_char(4, 30), 0xBF);
    EXPECT_NE(screen_text(4).find(" A very long tit "), std::string::npos);
    reset_text_screen();
    // A title of nothing but blanks counts as none, so the top line stays unbroken.
    draw_window(10, 5, 1, 10, "   ");
    EXPECT_EQ(screen_text(4, 9, 12), std::string(12, '\xC4'));
}

TEST_F(ScreenOutput, BlockWindowUsesHalfBlocksInThePromptColour) {
    run_settings().prompt_colour = 14;
    // The geometry is that of draw_window: sides at 5 - 2 = 3 and 5 + 10 + 1 = 16, top row 4,
    // bottom row 5 + 2 = 7.
    draw_block_window(5, 5, 2, 10, "");
    EXPECT_EQ(screen_char(4, 3), 0xDC);
    EXPECT_EQ(screen_char(4, 10), 0xDC);
    EXPECT_EQ(screen_char(7, 8), 0xDF);
    EXPECT_EQ(screen_char(5, 3), 0xDD);
    EXPECT_EQ(screen_char(6, 16), 0xDE);
    EXPECT_EQ(screen_attr(4, 3), 0x0E);
}

TEST(TextHelpers, JoinPath) {
    char dir[67];
    auto field = [&](const char* d) {
        std::memset(dir, ' ', 66);
        std::memcpy(dir, d, std::strlen(d));
        dir[66] = 0;
        return dir;
    };
    EXPECT_STREQ(join_path(field("D:"), "P1.DAT"), "D:P1.DAT");
    EXPECT_STREQ(join_path(field("D:\\DATA"), "P1.DAT"), "D:\\DATA\\P1.DAT");
    EXPECT_STREQ(join_path(field(""), "P1.DAT"), "P1.DAT");
    char full[66];
    std::memset(full, 'X', sizeof full);   // a full field with no terminator
    // join_path has to stop at 66 characters by itself: 66 X, a backslash and the F make 68.
    EXPECT_EQ(std::strlen(join_path(full, "F")), 66u + 2u);
}

TEST(TextHelpers, TrimAndFind) {
    char blanks[] = "    ";
    EXPECT_STREQ(trim_right(blanks), "");
    char mixed[] = "AB \t\r\n \x01";
    EXPECT_STREQ(trim_right(mixed), "AB");
    const char* path = "D:\\X\\BTPARMS.SYS";
    EXPECT_EQ(find_substring("BTPARMS.SYS", path) - path, 5);
    EXPECT_EQ(find_substring("", path), path);
    const char* repeat = "aaab";
    EXPECT_EQ(find_substring("aab", repeat) - repeat, 1);   // restarts after a mismatch
    EXPECT_EQ(find_substring("xyz", path), nullptr);
    EXPECT_EQ(find_substring("SYSX", path), nullptr);
}

}  // namespace
