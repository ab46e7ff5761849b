// The multi-line editor: paragraph reflow as a table (the longer paragraph
// that takes blank lines from the block's end, or leaves the text as it
// was), line splitting, and the editor under the scripted keyboard: word
// wrap, leaving the block, Del and Ins, EUROCHAR, Alt-S and Alt-J.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/edit/text_block.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"

namespace {

using Lines = std::vector<std::string>;

// Lays lines out as the editor stores them: padded with blanks to the width and joined without
// separators, so line k starts at k * width. No line may be longer than the width, as the unsigned
// subtraction would wrap round. lines_of is the way back, which lets the tests give and compare
// blocks as short lists of lines.
std::string block_of(const Lines& lines, int width) {
    std::string text;
    for (const std::string& l : lines) text += l + std::string(static_cast<size_t>(width) - l.size(), ' ');
    return text;
}

// Cuts the block every width characters and drops trailing blanks, so a blank line comes back as
// an empty string and padding plays no part in a comparison.
Lines lines_of(const std::string& text, int width) {
    Lines out;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(width)) {
        std::string l = text.substr(i, static_cast<size_t>(width));
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.push_back(l);
    }
    return out;
}

TEST(TextReflow, ParagraphsAreLaidOutAgain) {
    const struct {
        const char* what;
        int width;
        int line;
        Lines before;
        int changed;
        Lines after;
    } cases[] = {
        {"three short lines join, the next paragraph moves up", 20, 1,
         {"The quick", "brown fox", "jumps.", "", "Next one here", ""}, 1,
         {"The quick brown fox", "jumps.", "", "Next one here", "", ""}},
        {"a period before a capital takes two blanks, before lower case one", 30, 0,
         {"Call Tom. Then send", "a note. ok fine"}, 1, {"Call Tom.  Then send a note.", "ok fine"}},
        {"! and ? take two blanks", 20, 0, {"Stop! Why? Go"}, 1, {"Stop!  Why?  Go"}},
        {"the cursor's line is blank", 20, 1, {"Some text", "", "more"}, 0, {"Some text", "", "more"}},
        {"a longer paragraph pushes the next one into the blank end", 10, 0,
         {"aaaaa bbbb", "cc. Dddddd", "", "zz", "", ""}, 1, {"aaaaa bbbb", "cc.", "Dddddd", "", "zz", ""}},
        {"a longer last paragraph takes the blank line after it", 10, 1,
         {"aaaaa bbbb", "cc. Dddddd", ""}, 1, {"aaaaa bbbb", "cc.", "Dddddd"}},
        {"no blank lines to spare: the text stays as it was", 10, 0,
         {"aaaaa bbbb", "cc. Dddddd", "", "zz"}, 0, {"aaaaa bbbb", "cc. Dddddd", "", "zz"}},
        {"the paragraph is found from a line in its middle", 12, 2,
         {"top", "", "one two", "three", "four", "", "end"}, 1,
         {"top", "", "one two", "three four", "", "end", ""}},
    };
    for (const auto& c : cases) {
        std::string text = block_of(c.before, c.width);
        const int lines = static_cast<int>(c.before.size());
        // The block is rewritten in place and keeps its line count. A paragraph can grow by its
        // blanks alone: at width 10, "cc. Dddddd" fits exactly, but the second blank after the
        // period makes it 11, so Dddddd needs a line of its own. If the block has no blank line
        // left for it, the result is 0 and nothing is changed.
        EXPECT_EQ(reflow_paragraph(text.data(), lines, c.width, c.line), c.changed) << c.what;
        EXPECT_EQ(lines_of(text, c.width), c.after) << c.what;
    }
}

TEST(TextReflow, WordsLongerThanALineAreSplit) {
    std::string area(2 * 4, ' ');
    ReflowOutput out{area.data(), 2, 4, 0, 0};
    // The word fills the 4 places of the first line and its last 2 letters go to the second. out
    // keeps its position between calls, so "xyz" then finds 2 places left, too few.
    EXPECT_EQ(append_reflow_word(out, "abcdef", 6, 1), 0);
    EXPECT_EQ(area, "abcdef  ");
    EXPECT_EQ(append_reflow_word(out, "xyz", 3, 1), 1);   // no room left
}

// Runs edit_text_block over a block of 10 columns with its top left corner at row 10, column 5.
// EUROCHAR belongs to the whole process, so it is removed before and after each test.
class TextEditor : public ::testing::Test {
protected:
    static constexpr int kWidth = 10, kColumn = 5, kTop = 10;
    void SetUp() override {
        unsetenv("EUROCHAR");
        reset_text_screen();
        reset_run_settings();
    }
    void TearDown() override { unsetenv("EUROCHAR"); }
    // Edits the block with the key script; checks every key was used.
    uint16_t edit(std::string& text, const char* script) {
        EXPECT_TRUE(keyboard_use_script(script));
        // The line count comes from the text's size, so the text must be a whole number of lines.
        const int lines = static_cast<int>(text.size()) / kWidth;
        const uint16_t key = edit_text_block(text.data(), lines, kWidth, kColumn, kTop);
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return key;
    }
};

TEST_F(TextEditor, AWordTypedAcrossTheLastColumnMovesDownWhole) {
    std::string text = block_of({"", "", ""}, kWidth);
    // The 11 characters are one more than a line holds. The line below is blank, so the whole word
    // moves there.
    EXPECT_EQ(edit(text, "\"hello world\" Esc"), keys::kEsc);
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"hello", "world", ""}));
    EXPECT_EQ(screen_text(kTop, kColumn, kWidth), "hello     ");
    EXPECT_EQ(screen_text(kTop + 1, kColumn, kWidth), "world     ");
}

TEST_F(TextEditor, WithTextOnTheNextLineTheCharacterLandsInTheLastColumn) {
    std::string text = block_of({"", "xyz", ""}, kWidth);
    // "xyz" blocks the carry, so the l takes the last column and the Q goes on below, where it
    // replaces the x instead of pushing it along.
    EXPECT_EQ(edit(text, "\"hello worlQ\" Esc"), keys::kEsc);
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"hello worl", "Qyz", ""}));
}

TEST_F(TextEditor, LeavingTheBlockReturnsLeftOrEnter) {
    std::string text = block_of({"a", "b"}, kWidth);
    // Both calls start at the block's first place: Up leaves at once, while the first Down still
    // has a line to go to.
    EXPECT_EQ(edit(text, "Up"), keys::kLeft);
    EXPECT_EQ(edit(text, "Down Down"), keys::kEnter);
    EXPECT_EQ(edit(text, "Backspace"), keys::kLeft);
    EXPECT_EQ(edit(text, "Enter Left Left Up"), keys::kLeft);   // Left wraps to the line above
    // Typing past the last column of the last line leaves downwards.
    EXPECT_EQ(edit(text, "Down \"0123456789\""), keys::kEnter);
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"a", "0123456789"}));
    EXPECT_EQ(edit(text, "F10"), keys::kF10);
}

TEST_F(TextEditor, DelInsBackspaceAndTabsWorkOnTheLine) {
    std::string text = block_of({"abcdef", "ghij"}, kWidth);
    // Del at column 2 closes the gap left by the c, and two Ins open two blanks: "ab  def".
    // Backspace from column 5 then blanks the d without moving "ef".
    EXPECT_EQ(edit(text, "Right Right Del Ins Ins Right Right Right Backspace Esc"), keys::kEsc);
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"ab   ef", "ghij"}));
    EXPECT_EQ(screen_text(kTop, kColumn, kWidth), "ab   ef   ");
    // Tab stops are screen columns 5 apart: from the block's column 5 Tab
    // goes to 10; Shift-Tab left of the block goes up a line (column + width).
    EXPECT_EQ(edit(text, "Down Tab \"X\" Shift-Tab Shift-Tab Shift-Tab \"Y\" Esc"), keys::kEsc);
    // X lands at block column 5, screen column 10. Shift-Tab goes back from 11 to 10, 5 and 0; 0
    // lies left of the block, so the cursor goes up a line to 0 + 10 = 10, and Y replaces the e.
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"ab   Yf", "ghij X"}));
}

TEST_F(TextEditor, AccentedCharactersNeedEurochar) {
    std::string text = block_of({"", ""}, kWidth);
    // Without the variable the key is not text: it ends the edit and is handed to the caller,
    // which is why this script has no Esc.
    EXPECT_EQ(edit(text, "0x0082"), 0x0082);
    EXPECT_EQ(text[0], ' ');
    setenv("EUROCHAR", "1", 1);
    EXPECT_EQ(edit(text, "0x0082 Esc"), keys::kEsc);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x82);
    show_text_block(text.data(), kColumn, kTop, 2, kWidth);
    EXPECT_EQ(screen_char(kTop, kColumn), 0x82);
}

TEST_F(TextEditor, ControlCharactersBecomeBlanks) {
    std::string text(2 * kWidth, '\0');
    text[3] = 'x';
    EXPECT_EQ(edit(text, "Esc"), keys::kEsc);
    // The NULs are replaced though no text was typed, so opening a block is enough to change its
    // bytes.
    EXPECT_EQ(text, "   x" + std::string(2 * kWidth - 4, ' '));
}

TEST_F(TextEditor, AltSSplitsAndAltJReflowsOnScreen) {
    std::string text = block_of({"abcdefgh", "next", ""}, kWidth);
    EXPECT_EQ(edit(text, "Right Right Right Right Alt-S Esc"), keys::kEsc);
    // The tail keeps its column: "efgh" stays at column 4 of a new line, and "next" moves down
    // into the blank last line.
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"abcd", "    efgh", "next"}));
    EXPECT_EQ(screen_text(kTop + 1, kColumn, kWidth), "    efgh  ");
    // The last line holds text now: Alt-S does nothing.
    EXPECT_EQ(edit(text, "Alt-S Esc"), keys::kEsc);
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"abcd", "    efgh", "next"}));

    EXPECT_EQ(edit(text, "Alt-J Esc"), keys::kEsc);
    // "abcd efgh" takes 9 of 10 columns, so "next" stays on its own line and the third line is
    // freed.
    EXPECT_EQ(lines_of(text, kWidth), (Lines{"abcd efgh", "next", ""}));
    EXPECT_EQ(screen_text(kTop, kColumn, kWidth), "abcd efgh ");
    EXPECT_EQ(screen_text(kTop + 2, kColumn, kWidth), "          ");
}

}  // namespace
