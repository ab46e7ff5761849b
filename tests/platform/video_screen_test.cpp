// The emulated text screen: scrolling, the code page, and the screen dump
// format that end-to-end tests read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/console/console.h"
#include "platform/video/cp437.h"
#include "platform/video/text_screen.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// A cell holds the attribute in its high byte and the character in its low byte, so put(0, 0,
// '\xDA') stores 0x07DA. The cast to unsigned char matters where char is signed: without it '\xDA'
// would widen to a negative number and overwrite the attribute with ones.
void put(int row, int column, char ch, uint8_t attr = 0x07) {
    screen_cells()[row * kScreenColumns + column] = static_cast<uint16_t>((attr << 8) | static_cast<unsigned char>(ch));
}

TEST(TextScreen, EquipmentWordChoosesTheAdapter) {
    reset_text_screen();
    EXPECT_NE(display_memory(kColourSegment), nullptr);
    EXPECT_EQ(display_memory(kMonoSegment), nullptr);
    EXPECT_EQ(video_mode(), 3);
    // Switching the adapter moves the same cells to the other segment; the colour segment then
    // answers null. The closing reset keeps the mono setting from reaching later tests.
    set_bios_equipment_word(kEquipmentMono | 0x0001);
    EXPECT_EQ(display_memory(kColourSegment), nullptr);
    EXPECT_EQ(display_memory(kMonoSegment), screen_cells());
    EXPECT_EQ(video_mode(), 7);
    EXPECT_EQ(display_memory(0xA000), nullptr);
    reset_text_screen();
}

TEST(TextScreen, ScrollWindowUpAndDownBlanksWithTheAttribute) {
    reset_text_screen();
    for (int r = 0; r < 5; ++r) put(r, 1, static_cast<char>('a' + r));
    // Window rows 0 to 3, columns 1 to 2, move up one: a b c d becomes b c d blank, and e in row 4
    // stays.
    scroll_up(0, 1, 3, 2, 1, 0x1F);
    EXPECT_EQ(screen_cells()[0 * 80 + 1] & 0xFF, 'b');
    EXPECT_EQ(screen_cells()[2 * 80 + 1] & 0xFF, 'd');
    EXPECT_EQ(screen_cells()[3 * 80 + 1], 0x1F20);
    EXPECT_EQ(screen_cells()[4 * 80 + 1] & 0xFF, 'e');   // outside the window
    // Down two from b c d blank leaves blank blank b c, so b lands in row 2.
    scroll_down(0, 1, 3, 2, 2, 0x07);
    EXPECT_EQ(screen_cells()[2 * 80 + 1] & 0xFF, 'b');
    EXPECT_EQ(screen_cells()[0 * 80 + 1], 0x0720);
    // A count of 0 blanks the whole window instead of moving nothing.
    scroll_up(-5, -5, 100, 200, 0, 0x30);   // clipped, all blanked
    EXPECT_EQ(screen_cells()[24 * 80 + 79], 0x3020);
    reset_text_screen();
}

TEST(Cp437, LineCharactersShadesAndAccents) {
    EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB\xB3\xC4\xDA"), "╔═╗│─┌");
    EXPECT_EQ(cp437_to_utf8("\xB0\xB1\xB2\xDB"), "░▒▓█");
    EXPECT_EQ(cp437_to_utf8("\x82\x8A\x85\x87\xE1"), "éèàçß");
    // The explicit length keeps the leading zero byte, which would otherwise end the string. It
    // shows as a blank.
    EXPECT_EQ(cp437_to_utf8(std::string("\x00\x10", 2)), " ►");
    EXPECT_EQ(utf8_to_cp437("╔é€x"), "\xC9\x82?x");
    for (int b = 1; b < 256; ++b) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b == 0 ? 32 : b);
    // Single and double lines share one set of class letters; 0 means the character draws no line.
    EXPECT_EQ(cp437_line_class(0xC4), 'q');
    EXPECT_EQ(cp437_line_class(0xBA), 'x');
    EXPECT_EQ(cp437_line_class(0xC9), 'l');
    EXPECT_EQ(cp437_line_class(0xD9), 'j');
    EXPECT_EQ(cp437_line_class('A'), 0);
}

TEST(ScreenDump, AppendsNumberedScreensOfTwentyFiveRows) {
    TempDir dir;
    std::string path = dir.file("screens.txt");
    setenv("PELLMARK_SCREEN", path.c_str(), 1);
    reset_text_screen();
    put(0, 0, '\xDA');
    put(24, 79, 'Z');
    append_screen_dump();
    put(1, 2, 'q');
    append_screen_dump();
    unsetenv("PELLMARK_SCREEN");
    std::vector<ScreenDump> screens = parse_screen_dump(read_file(path));
    ASSERT_EQ(screens.size(), 2u);
    // Just the step between numbers is checked, so the first may have any value.
    EXPECT_EQ(screens[1].number, screens[0].number + 1);
    ASSERT_EQ(screens[0].rows.size(), 25u);
    EXPECT_EQ(screens[0].rows[0], "┌" + std::string(79, ' '));   // trailing blanks kept
    // cells() takes row, column and count in screen columns, although a character such as ┌ fills
    // three bytes of the row.
    EXPECT_EQ(screens[0].cells(24, 79, 1), "Z");
    EXPECT_EQ(screens[1].cells(1, 2, 1), "q");
    EXPECT_EQ(screens[0].cells(1, 2, 1), " ");
    reset_text_screen();
}

}  // namespace
