// Messages on the screen: the message box and its key, text at a place,
// the key bar with and without a form, help pages with their links, and
// the wait of whole seconds on the monotonic clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"yaml(
messages:
  0: "Press a key:"
  20: "No more pages"
  35: "PgUp: back"
  36: "PgDn: more"
  37: "PgUp: back  PgDn: more"
  30: "Out of memory"
  82: "Delete %s? (Y/N)"
  19: "Type a letter to choose"
help:
  PG-001:
    next: PG-002
    lines: ["First page"]
  PG-002:
    previous: PG-001
    next: PG-003
    lines: ["Second page", "second line"]
  PG-003:
    previous: PG-002
    next: PG-404
    lines: ["Third page"]
  "FLD#??":
    lines: ["Every field"]
  OUTSID:
    at: [{column: 78, row: 5, text: "ABCD"}, {column: 2, row: 30, text: "lost"}]
)yaml";

// What the screen showed each time the program tested the keyboard at a
// "Break" of the key script.
std::vector<std::vector<std::string>> g_seen;
void remember_screen() {
    std::vector<std::string> rows;
    for (int r = 0; r < kScreenRows; ++r) rows.push_back(screen_text(r));
    g_seen.push_back(rows);
}

std::vector<uint16_t> all_cells() {
    const uint16_t* cells = screen_cells();
    return std::vector<uint16_t>(cells, cells + kScreenCells);
}

std::string before_row(const std::vector<uint16_t>& cells, int row) {
    std::string s;
    for (int c = 0; c < kScreenColumns; ++c) s += static_cast<char>(cells[row * kScreenColumns + c] & 0xFF);
    return s;
}

// A screen with something in every cell, so a restore can be checked.
void fill_screen() {
    uint16_t* cells = screen_cells();
    for (int i = 0; i < kScreenCells; ++i) cells[i] = static_cast<uint16_t>(0x1700 | ('a' + i % 26));
}

class MessageScreen : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(kFixture, "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
        std::filesystem::current_path("db");
        init_file_table();
        reset_text_screen();
        reset_run_settings();
        g_seen.clear();
        set_break_handler(remember_screen);
    }
    void TearDown() override {
        set_break_handler(nullptr);
        set_key_bar_source(nullptr);
        close_all_files();
    }
    // Runs f with the key script and checks that every key was used.
    template <typename F>
    auto with_keys(const char* script, F f) {
        EXPECT_TRUE(keyboard_use_script(script));
        auto result = f();
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return result;
    }
    TempDir tmp_;
};

TEST_F(MessageScreen, BoxShowsTheMessageReturnsItsKeyAndRestoresTheRows) {
    fill_screen();
    const std::vector<uint16_t> before = all_cells();
    RunSettings& rs = run_settings();
    rs.error_colour = 12;
    uint16_t key = with_keys("Break \"Y\"", [] { return show_message_box(82, "this contact"); });
    EXPECT_EQ(key, 'Y');
    ASSERT_EQ(g_seen.size(), 1u);
    const std::string& row22 = g_seen[0][22];
    EXPECT_EQ(row22[0], static_cast<char>(before[22 * 80] & 0xFF));
    EXPECT_EQ(row22.substr(1, 78), " Delete this contact? (Y/N)" + std::string(51, ' '));
    EXPECT_EQ(row22[79], static_cast<char>(before[22 * 80 + 79] & 0xFF));
    EXPECT_EQ(g_seen[0][23].substr(1, 14), " Press a key: ");
    EXPECT_EQ(all_cells(), before);
}

// With no terminal and no key script: every message shown is written to
// standard error; a box that only informs goes on without a key, one that
// needs an answer ends the run with 66 after saying so.
TEST_F(MessageScreen, UnattendedMessagesGoToStandardErrorAndOnlyQuestionsEndTheRun) {
    keyboard_use_none();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show_message_box(kMsgPressAnyKey), keys::kEnter);
    show_message_at(10, 10, 7, 82, "9001");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No more pages\nDelete 9001? (Y/N)\n");
    // (The child of the death test opens its files afresh.)
    EXPECT_EXIT((init_file_table(), show_message_box(kMsgListPause)), ::testing::ExitedWithCode(66),
                "Type a letter to choose\nthe question above needs an answer.*\nkey script ended");
}

TEST_F(MessageScreen, MessageAtAPlaceReturnsItsLength) {
    int n = show_message_at(5, 10, 14, 82, "it");
    EXPECT_EQ(n, 16);
    EXPECT_EQ(screen_text(5, 10, 16), "Delete it? (Y/N)");
    EXPECT_EQ(screen_attr(5, 10) & 0x0F, 14);
}

TEST_F(MessageScreen, KeyBarWithoutAFormOnlyClearsItsRows) {
    fill_screen();
    draw_key_bar();
    for (int row : {22, 23}) {
        EXPECT_EQ(screen_text(row, 1, 78), std::string(78, ' '));
        EXPECT_NE(screen_char(row, 0), ' ');
        EXPECT_NE(screen_char(row, 79), ' ');
    }
}

char g_labels[121];
KeyBarForm test_form() { return KeyBarForm{true, g_labels, 8}; }

TEST_F(MessageScreen, KeyBarDrawsTheTenLabelsWithTheActiveKeyInTheDataColour) {
    std::memset(g_labels, ' ', 120);
    std::memcpy(g_labels + 0, "Help", 4);
    std::memcpy(g_labels + 4 * 12, "Today's Date", 12);
    std::memcpy(g_labels + 8 * 12, "Print\0\0\0\0\0\0\0", 12);
    std::memcpy(g_labels + 9 * 12, "Save and Exit!", 12);
    set_key_bar_source(test_form);
    RunSettings& rs = run_settings();
    rs.frame_colour = 3;
    rs.data_colour = 14;
    rs.background_colour = 9;   // the blink/bright bit above the low three is dropped
    draw_key_bar();
    EXPECT_EQ(screen_text(22, 2, 15), "F1 Help        ");
    // A label never runs into the next key: one of 12 characters loses one.
    EXPECT_EQ(screen_text(22, 62, 15), "F5 Todays Date ");
    EXPECT_EQ(screen_text(23, 47, 15), "F9 Print       ");
    EXPECT_EQ(screen_text(23, 62, 16), "F10 Sve and Exi ");
    EXPECT_EQ(screen_attr(23, 47), 0x13);   // "F9" in the frame colour on background 1
    EXPECT_EQ(screen_attr(23, 50), 0x1E);   // the active key's label in the data colour
    EXPECT_EQ(screen_attr(22, 5), 0x13);
}

TEST(KeyLabels, ALabelThatFillsItsTwelveColumnsIsShortenedByOneCharacter) {
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"Find Company", "Find Compny"},   // the last vowel inside the longest word
        {"Delete Field", "Delte Field"},   // the later of two alike
        {"List Exports", "List Exprts"},
        {"Today's Date", "Todays Date"},   // an apostrophe first
        {"Contacts    ", "Contacts   "},   // trailing blanks were room to spare
        {"Help\0\0\0\0\0\0\0\0", "Help       "},
        {"BCDFGHJKLMNP", "BCDFGHJKLMN"},   // no vowel inside a word: the last character
    };
    for (const auto& c : cases) {
        char shown[kKeyLabelShown + 1];
        shown_key_label(c.label, shown);
        EXPECT_STREQ(shown, c.shown) << c.label;
    }
}

TEST_F(MessageScreen, HelpFollowsItsLinksAndRestoresTheScreen) {
    fill_screen();
    const std::vector<uint16_t> before = all_cells();
    int shown = with_keys("Break PgUp Break PgDn Break Esc", [] { return show_help("PG-002"); });
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(g_seen.size(), 3u);
    // Both links: message 37; the text in the help area, rows 4 to 20.
    EXPECT_EQ(g_seen[0][5].substr(3, 11), "Second page");
    EXPECT_EQ(g_seen[0][6].substr(3, 11), "second line");
    EXPECT_EQ(g_seen[0][4].substr(1, 78), std::string(78, '\0'));
    EXPECT_EQ(g_seen[0][3], before_row(before, 3));   // not framed: row 3 stays
    EXPECT_EQ(g_seen[0][22].substr(2, 22), "PgUp: back  PgDn: more");
    // PgUp: the previous page, with nothing left of the page before.
    EXPECT_EQ(g_seen[1][5].substr(3, 10), "First page");
    EXPECT_EQ(g_seen[1][6].substr(3, 11), std::string(11, '\0'));
    EXPECT_EQ(g_seen[2][5].substr(3, 11), "Second page");
    // Esc: the screen as it was.
    EXPECT_EQ(all_cells(), before);
}

TEST_F(MessageScreen, HelpPromptsFollowTheLinksAndAMissingLinkedPageEndsTheHelp) {
    int shown = with_keys("Break PgUp Break PgUp", [] { return show_help("PG-002"); });
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1][22].substr(2, 10), "PgDn: more");   // PG-001: a next link only
    // PgUp on a page without a previous link ends the help; so does a
    // linked page that is missing (PG-003 names PG-404).
    EXPECT_EQ(with_keys("PgDn", [] { return show_help("PG-003"); }), 1);
}

TEST_F(MessageScreen, EveryFieldNumberSharesOneHelpPage) {
    int shown = with_keys("Break Esc", [] { return show_help("FLD#27"); });
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0][5].substr(3, 11), "Every field");
    EXPECT_EQ(g_seen[0][22].substr(2, 13), "No more pages");
}

TEST_F(MessageScreen, TheHelpAreaGrowsUnderAFramedScreenAndTextOffTheScreenIsDropped) {
    fill_screen();
    screen_cells()[3 * 80] = 0x07B3;
    with_keys("Break Esc", [] { return show_help("OUTSID"); });
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0][3].substr(1, 78), std::string(78, '\0'));
    EXPECT_EQ(g_seen[0][21].substr(1, 78), std::string(78, '\0'));
    EXPECT_EQ(g_seen[0][5].substr(78, 2), "AB");
    // The prompt rows keep the frame's sides.
    const std::vector<uint16_t> frame = all_cells();
    for (int row : {22, 23}) {
        EXPECT_EQ(g_seen[0][row][0], before_row(frame, row)[0]) << row;
        EXPECT_EQ(g_seen[0][row][79], before_row(frame, row)[79]) << row;
    }
}

TEST_F(MessageScreen, NoHelpForABlankIdAMissingPageOrAMissingFile) {
    fill_screen();
    const std::vector<uint16_t> before = all_cells();
    EXPECT_TRUE(keyboard_use_script(""));
    EXPECT_EQ(show_help("      "), 0);
    EXPECT_EQ(show_help("NO-ONE"), 0);
    std::filesystem::current_path("..");
    close_all_files();
    init_file_table();
    EXPECT_EQ(show_help("PG-001"), 0);
    EXPECT_EQ(all_cells(), before);
    std::filesystem::current_path("db");
}

int64_t g_now_ms = 0;
int g_sleeps = 0;
int64_t fake_now() { return g_now_ms; }
void fake_sleep(int64_t ms) {
    ++g_sleeps;
    g_now_ms += ms;
}

TEST(WaitSeconds, SleepsOnTheMonotonicClockWithoutPolling) {
    g_now_ms = 1000;
    g_sleeps = 0;
    set_monotonic_source(fake_now, fake_sleep);
    wait_seconds(3);
    EXPECT_EQ(g_now_ms, 4000);
    EXPECT_EQ(g_sleeps, 1);
    wait_seconds(0);
    wait_seconds(-2);
    EXPECT_EQ(g_now_ms, 4000);
    set_monotonic_source(nullptr);
}

}  // namespace
