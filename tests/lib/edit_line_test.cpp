// The line editor and the key wait: typing, moving, scrolling, the types'
// admission rules and how each ending key leaves the field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/edit/line_editor.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "tests/support/screen_cells.h"

namespace {

// The break handler takes no arguments and returns nothing, so its screen rows are passed to the
// tests through this list. SetUp empties it, which lets a test count its own breaks from zero.
std::vector<std::string> g_snapshots;
// Runs at a "Break" in the key script: what row 5 shows at that moment.
void snapshot() { g_snapshots.push_back(screen_text(5)); }

// What one edit left behind: the key that ended it and the whole buffer, trailing blanks included.
struct Edit {
    uint16_t key;
    std::string field;
};

class LineEditor : public ::testing::Test {
protected:
    void SetUp() override {
        reset_text_screen();
        reset_run_settings();
        clear_macro_table();
        // The variable counts as set even when its value is empty, so it must be removed, not
        // blanked, for the default rules to apply.
        unsetenv("EUROCHAR");
        g_snapshots.clear();
    }
    void TearDown() override { unsetenv("EUROCHAR"); }

    // Runs one scripted edit at row 5, column 10. The length is the number of columns shown and
    // the width is the size of the buffer, so a width above the length makes a scrolling field.
    // The buffer is edited in place.
    Edit edit(const char* script, std::string initial, int length, int width, char type = 'a',
              const char* allowed = "", int echo = 1) {
        EXPECT_TRUE(keyboard_use_script(script));
        // The editor works on a field of fixed width filled with blanks, so a short initial text
        // is padded to the full width first.
        initial.resize(static_cast<size_t>(width), ' ');
        std::string buffer = initial;
        uint16_t key = edit_line(buffer.data(), 5, 10, length, width, type, allowed, echo);
        // A key left over would mean that the edit ended earlier than the script intended.
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return {key, buffer};
    }
};

TEST_F(LineEditor, BlankFieldShowsUnderscoresAndTypingReplacesThem) {
    set_break_handler(snapshot);
    Edit e = edit("Break \"ab\" Break Enter", "", 8, 8);
    // Removed before the ASSERT below, which leaves the function on failure and would keep the
    // handler in place for later tests.
    set_break_handler(nullptr);
    ASSERT_EQ(g_snapshots.size(), 2u);
    EXPECT_EQ(g_snapshots[0].substr(10, 8), "________");
    EXPECT_EQ(g_snapshots[1].substr(10, 8), "ab______");
    EXPECT_EQ(e.key, keys::kEnter);
    EXPECT_EQ(e.field, "ab      ");
    EXPECT_EQ(screen_text(5, 10, 8), "ab      ");   // painted without underscores at the end
}

TEST_F(LineEditor, PaintFieldText) {
    // Column comes before row here, the reverse of screen_text. The two numbers after the count
    // are the start last shown and the start to show: -99 differs from 0, so the text is painted.
    // Only the trailing blanks become underscores, while those between "ab" and "c" stay.
    paint_field_text(10, 6, "ab  c   ", 8, -99, 0, 1);
    EXPECT_EQ(screen_text(6, 10, 8), "ab  c___");
    paint_field_text(10, 6, "xx      ", 8, 0, 0, 1);   // same first: nothing written
    EXPECT_EQ(screen_text(6, 10, 8), "ab  c___");
    paint_field_text(10, 6, "0123456789", 4, 1, 3, 0);
    EXPECT_EQ(screen_text(6, 10, 4), "3456");
}

// At the first column Backspace and Left both report kLeft and change nothing. Enter clears from
// the cursor onward: three Rights in "ab cd" put it on the "c", so "ab" remains. Tab from column 0
// is reported as itself, but from column 1 it would land on 6, past the five columns, and ends as
// Enter.
TEST_F(LineEditor, EndingKeys) {
    struct Case {
        const char* script;
        const char* initial;
        uint16_t key;
        const char* field;
    } cases[] = {
        {"\"abcde\"", "", keys::kEnter, "abcde"},                      // the last character ends it
        {"Backspace", "xy", keys::kLeft, "xy   "},
        {"Left", "xy", keys::kLeft, "xy   "},
        {"Tab", "xy", keys::kTab, "xy   "},
        {"Shift-Tab", "xy", keys::kShiftTab, "xy   "},
        {"\"q\" Esc", "xy", keys::kEsc, "qy   "},                      // Esc keeps what was typed
        {"\"q\" F1", "", keys::kF1, "q    "},
        {"Up", "ab", keys::kUp, "ab   "},
        {"PgDn", "ab", keys::kPgDn, "ab   "},
        {"Right Right Right Enter", "ab cd", keys::kEnter, "ab   "},  // blanks from the cursor
        {"Enter", "ab cd", keys::kEnter, "ab cd"},                     // first column keeps it
        {"Tab", "", keys::kTab, "     "},
        {"Right Tab", "", keys::kEnter, "     "},                       // passes the end
        {"Del Enter", "abc", keys::kEnter, "bc   "},
    };
    for (const auto& c : cases) {
        Edit e = edit(c.script, c.initial, 5, 5);
        EXPECT_EQ(e.key, c.key) << c.script;
        EXPECT_EQ(e.field, c.field) << c.script;
    }
}

TEST_F(LineEditor, TabMovesFiveAndShiftTabBack) {
    // The cursor goes to 1, then 6, where "x" is typed, which moves it to 7. Shift-Tab takes it
    // back to 2 for the "y".
    Edit e = edit("Right Tab \"x\" Shift-Tab \"y\" Esc", "", 10, 10);
    EXPECT_EQ(e.field, "  y   x   ");
}

TEST_F(LineEditor, InsertAndDeleteShiftTheField) {
    // Inserting "Z" at 1 gives "aZbcd" and pushes the "e" out of the full field. The cursor is
    // then at 2, two Rights bring it to 4, and Del removes the "d".
    Edit e = edit("Right Ins \"Z\" Right Right Del Esc", "abcde", 5, 5);
    EXPECT_EQ(e.field, "aZbc ");
    Edit back = edit("Right Right Backspace Esc", "abcde", 5, 5);
    EXPECT_EQ(back.field, "acde ");
}

// 'c' compares a character as typed, so "y" is refused, while 'C' raises it to upper case first
// and then accepts it. 'z' and 'Z' move their text to the right edge even when Esc ends the edit,
// and 'Z' keeps the blank between digits. A type the editor does not know admits nothing. Refused
// characters are dropped without ending the edit, which is why each case still returns Esc.
TEST_F(LineEditor, TypesAdmitTheirCharacters) {
    struct Case {
        char type;
        const char* allowed;
        const char* script;
        const char* field;
    } cases[] = {
        {'A', "", "\"abZ\" Esc", "ABZ  "},
        {'a', "", "\"aB~\" Esc", "aB~  "},
        {'c', "YN", "\"yYnN\" Esc", "YN   "},
        {'C', "YN", "\"yxn\" Esc", "YN   "},
        {'z', "", "\"1a2\" Esc", "   12"},
        {'Z', "", "\"1 2\" Esc", "  1 2"},
        {'Z', "", "Right \"12\" Esc", "   12"},
        {'q', "", "\"abc\" Esc", "     "},
        {'a', "", "0x0001 0x001F Esc", "     "},   // control codes are ignored
    };
    for (const auto& c : cases) {
        Edit e = edit(c.script, "", 5, 5, c.type, c.allowed);
        EXPECT_EQ(e.field, c.field) << c.type << " " << c.script;
        EXPECT_EQ(e.key, keys::kEsc) << c.type << " " << c.script;
    }
}

TEST_F(LineEditor, EurocharAdmitsAccents) {
    // Without the variable the accented code is treated as an ending key: it is returned and the
    // field stays blank.
    Edit without = edit("0x0082", "", 5, 5);
    EXPECT_EQ(without.key, 0x82);
    EXPECT_EQ(without.field, "     ");
    setenv("EUROCHAR", "", 1);
    // The code 0x82 and the UTF-8 "é" in the script arrive as the same character, and type 'A'
    // leaves it in lower case.
    Edit with = edit("0x0082 \"\xc3\xa9\" Esc", "", 5, 5, 'A');
    EXPECT_EQ(with.field, "\x82\x82   ");
    Edit high = edit("0x00C8", "", 5, 5);   // above 191 still ends the edit
    EXPECT_EQ(high.key, 0xC8);
}

TEST_F(LineEditor, WideFieldScrollsWithAMarker) {
    // Column 20 is the cell just after the ten shown columns, where the scroll marker is drawn.
    // The "#" stands for whatever the screen held there before.
    write_text_at(5, 20, 7, "#", 0);
    set_break_handler(snapshot);
    // Twelve characters leave the cursor at 12, so the window starts at 3 to keep it in view. Ten
    // Lefts bring it to 2, one column before that start, and the window moves to 2.
    Edit e = edit("\"abcdefghijkl\" Break Left Left Left Left Left Left Left Left Left Left Break Esc", "", 10,
                  30);
    set_break_handler(nullptr);
    ASSERT_EQ(g_snapshots.size(), 2u);
    EXPECT_EQ(g_snapshots[0].substr(10, 11), "defghijkl_\x10");   // scrolled by 3, marker after
    EXPECT_EQ(g_snapshots[1].substr(10, 11), "cdefghijkl\x10");   // one column back at the left edge
    EXPECT_EQ(e.key, keys::kEsc);
    EXPECT_EQ(e.field.substr(0, 12), "abcdefghijkl");
    EXPECT_EQ(screen_text(5, 10, 10), "abcdefghij");   // painted from 0 at the end
    EXPECT_EQ(screen_char(5, 20), '#');                  // marker cell restored
}

TEST_F(LineEditor, PasswordShowsStars) {
    ASSERT_TRUE(keyboard_use_script("\"pw\" Esc"));
    std::string field(6, ' ');
    edit_line(field.data(), 5, 10, 6, 6, 'a', "", 0);
    EXPECT_EQ(field, "pw    ");
    // Read after the edit has ended, because the closing repaint must hide the text as well. The
    // buffer itself holds the real characters.
    std::string shown = screen_text(5, 10, 6);
    EXPECT_EQ(shown.find('p'), std::string::npos);
    EXPECT_EQ(shown.find('w'), std::string::npos);
    EXPECT_EQ(shown.substr(0, 2), "**");
}

TEST_F(LineEditor, ControlCharactersInTheBufferBecomeBlanks) {
    // Each control character is replaced, not removed, so "b" keeps its position.
    Edit e = edit("Esc", std::string("a\tb\x01", 4), 5, 5);
    EXPECT_EQ(e.field, "a b  ");
}

TEST(IsBlank, BlanksAndNul) {
    EXPECT_EQ(is_blank("   ", 3), 1);
    EXPECT_EQ(is_blank("  x", 3), 0);
    // The NUL ends the test early, so the "x" behind it is not seen although the count covers it.
    EXPECT_EQ(is_blank("  \0x", 4), 1);
    EXPECT_EQ(is_blank("x", 0), 1);
}

TEST(KeyWait, ClockIsWrittenAtRow2Column68) {
    reset_text_screen();
    reset_run_settings();
    run_settings().data_colour = 14;
    keyboard_use_script("\"a\"");
    set_cursor(0, 7, 7);
    EXPECT_EQ(wait_key_with_clock(7, 7), 1);
    show_clock();
    // The time is ten characters wide and comes from the running clock, so just the colon and the
    // am or pm can be checked.
    std::string clock = screen_text(2, 68, 10);
    EXPECT_EQ(clock.substr(8), current_date_time().hour < 12 ? "am" : "pm");
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(screen_attr(2, 68), 0x0E);
    get_key();
}

TEST(KeyWait, ClockText) {
    // Ten characters and the closing NUL. Hours 0 and 12 both show as 12, and a one-digit hour is
    // padded with a blank to keep the width constant.
    char text[11];
    format_clock_text(13, 5, 9, text);
    EXPECT_STREQ(text, " 1:05:09pm");
    format_clock_text(0, 0, 0, text);
    EXPECT_STREQ(text, "12:00:00am");
    format_clock_text(12, 30, 59, text);
    EXPECT_STREQ(text, "12:30:59pm");
}

TEST(KeyWait, ScriptUsedUpEndsTheWait) {
    // The wait ends the process, so it runs in a child. Exit code 66 keeps a script that is too
    // short from hanging a test.
    EXPECT_EXIT(
        {
            keyboard_use_script("");
            wait_key_with_clock(0, 0);
        },
        ::testing::ExitedWithCode(66), "key script ended");
}

}  // namespace
