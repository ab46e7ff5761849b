// Date values of conditions made concrete before a run: relative values
// resolved (a '~' anywhere), blank ones asked for at row 22, and Esc at a
// prompt stopping the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"
#include "tasks/selection/date_conditions.h"

namespace {

// Runs the date prompts of condition lines on a fixed day with scripted keys, then reads back the
// values, the Esc flag and the screen. A test fills some of the fixture's zeroed lines, queues its
// keys and makes the call, which writes the dates into those same lines. Run settings, screen and
// clock are shared state, so they are set up afresh before each test.
std::string row_text(int row, int column, int width) {
    std::string s;
    for (int c = column; c < column + width; ++c) s.push_back(static_cast<char>(screen_cells()[row * kScreenColumns + c] & 0xFF));
    return s;
}

std::string g_prompt_row;
// The row has to be read while the message is up, since it is blank again once the prompt returns.
// A plain function can carry no state of its own, so the text goes to a global.
uint16_t grab_prompt_row(int, MessageArgs, const char*) {
    g_prompt_row = row_text(22, 2, 37);
    return 13;
}

class DateConditions : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        reset_text_screen();
        fix_time_of_day(1993, 3, 6);   // a Saturday
        std::memset(&dictionary_, 0, sizeof dictionary_);
        std::memset(&companies_, 0, sizeof companies_);
        add(dictionary_, 21, "LAST NAME", kAlpha);
        add(dictionary_, 22, "SINCE", kDate);
        add(dictionary_, 23, "NEXT CALL", kDate);
        add(dictionary_, 24, "RENEWAL", kDate);
        // Number 22 is SINCE among the contacts and FOUNDED here, so the label on the prompt tells
        // which dictionary was used.
        add(companies_, 22, "FOUNDED", kDate);
        std::memset(lines_, 0, sizeof lines_);
    }
    void TearDown() override { set_epoch_source(nullptr); }
    static void add(FieldDictionary& d, int n, const char* name, uint8_t type) {
        std::memset(d.entries[n].name, ' ', 15);
        std::memcpy(d.entries[n].name, name, std::strlen(name));
        d.entries[n].type = type;
        d.entries[n].length = 8;
        // Stays one above the highest number added: 24 gives 25, and adding a lower number later
        // does not shrink it.
        d.field_count = static_cast<uint16_t>(n + 1 > d.field_count ? n + 1 : d.field_count);
    }
    void set_line(int i, int field, const char* test, const char* value) {
        lines_[i].field_number = static_cast<int16_t>(field);
        std::memcpy(lines_[i].test, test, 2);
        // No terminator is copied; an empty value leaves the zero bytes from SetUp, which count as
        // blank.
        std::memcpy(lines_[i].value, value, std::strlen(value));
    }
    // Takes all eight bytes, zeros included, so an untouched blank reads as eight zero characters,
    // not as an empty string.
    std::string value(int i) const { return std::string(reinterpret_cast<const char*>(lines_[i].value), 8); }

    FieldDictionary dictionary_, companies_;
    ConditionLine lines_[kConditionLines];
};

TEST_F(DateConditions, RelativeValuesResolveWhereverTheirTildesStand) {
    set_line(0, 22, "GE", "000001~~");   // one month on: Tuesday 6 April
    set_line(1, 23, "LE", "0001-1~~");   // adds up to 0 but is not today: 6 Feb 1994, a Sunday
    set_line(2, 24, "EQ", "~~~~~~~~");   // today, Saturday as it is
    set_line(3, 21, "EQ", "~~~~~~01");   // not a date field: left alone
    ASSERT_TRUE(keyboard_use_script(""));
    prompt_selection_date_conditions(lines_, dictionary_, nullptr, nullptr, "Select Contacts if");
    EXPECT_EQ(value(0), "19930406");
    // Year 1993 + 1 and month 3 - 1 give Sunday the 6th, which moves on to Monday the 7th.
    EXPECT_EQ(value(1), "19940207");
    EXPECT_EQ(value(2), "19930306");
    EXPECT_EQ(value(3), "~~~~~~01");
}

TEST_F(DateConditions, ABlankValueIsAskedForStartingFromToday) {
    set_line(0, 22, "GE", "");
    ASSERT_TRUE(keyboard_use_script("Enter Enter Enter"));
    prompt_date_conditions(lines_, dictionary_, "Print activity records if");
    EXPECT_EQ(value(0), "19930306");   // Saturday's date kept
    EXPECT_EQ(run_settings().esc_flag, 0);
    // All three Enters must be used up; one left over would mean the prompt closed early.
    EXPECT_EQ(keyboard_keys_left(), 0);
}

TEST_F(DateConditions, EscAtTheFirstPromptLeavesTheOthersUnasked) {
    set_line(0, 22, "GE", "");
    set_line(1, 23, "LE", "");
    set_line(2, 24, "EQ", "");
    ASSERT_TRUE(keyboard_use_script("Esc"));
    prompt_selection_date_conditions(lines_, dictionary_, nullptr, nullptr, "Select Contacts if");
    EXPECT_EQ(run_settings().esc_flag, 1);
    EXPECT_EQ(value(0), "19930306");   // the value shown still counts
    EXPECT_EQ(value(1), std::string(8, '\0'));
    EXPECT_EQ(value(2), std::string(8, '\0'));
}

TEST_F(DateConditions, TheCompanyDictionaryNamesCompanyLines) {
    set_line(0, 22, "LT", "");
    char files[kConditionLines];
    std::memset(files, kLineTestsContact, sizeof files);
    files[0] = kLineTestsCompany;
    // A wrong month first: the message shows while the prompt is up.
    set_message_reporter(grab_prompt_row);
    // Month 13 is refused and 12 replaces it; the two Enters keep the 31 and 1990 typed before.
    ASSERT_TRUE(keyboard_use_script("\"13\" \"31\" \"1990\" \"12\" Enter Enter"));
    prompt_selection_date_conditions(lines_, dictionary_, &companies_, files, "Select Contacts if");
    set_message_reporter(nullptr);
    EXPECT_EQ(value(0), "19901231");
    // The title takes 18 columns, the name is padded to 15 and the test takes 2; with two blanks
    // between them that makes 37.
    EXPECT_EQ(g_prompt_row, "Select Contacts if FOUNDED         LT");
    EXPECT_EQ(row_text(22, 2, 37), std::string(37, ' '));   // the key bar drawn again
}

TEST_F(DateConditions, ResolveLeavesAFixedDateAndTheEscFlagAlone) {
    char date[9] = "19950704";
    // Set beforehand, because a flag of 0 could not show whether the call had cleared it.
    run_settings().esc_flag = 1;
    resolve_date_value(date, "unused");
    EXPECT_STREQ(date, "19950704");
    EXPECT_EQ(run_settings().esc_flag, 1);
}

}  // namespace
