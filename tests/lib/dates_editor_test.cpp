// The date, time, phone and number editors driven by key scripts, with a
// fixed today and the messages they show captured instead of boxed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dates/value_editors.h"
#include "lib/dictionary/field_types.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"

namespace {

// Feeds scripted keys to the field editors and checks what each leaves behind: the value in the
// caller's buffer, the key it returns and the characters on the text screen. The fixture pins
// today's date and routes messages to capture, which appends them to g_shown for the tests to
// count. g_shown is shared by a whole test, so a test that wants the count of one edit clears it
// first. The environment variables choose the national style and must be unset again, because they
// outlive a test.
struct Shown {
    int number;
    std::vector<long> numbers;
};
std::vector<Shown> g_shown;

// Answers with Enter as if the user had dismissed the message, without taking a key from the
// script. The editor therefore goes on with the next scripted key after an error.
uint16_t capture(int number, MessageArgs args, const char*) {
    Shown s{number, {}};
    for (const MessageArg& a : args) s.numbers.push_back(static_cast<long>(a.integer()));
    g_shown.push_back(s);
    return keys::kEnter;
}

// Keeps the low byte of each cell, the character, and drops the attribute byte, so colours do not
// affect a comparison.
std::string screen_row(int row, int column, int width) {
    std::string s;
    const uint16_t* cells = screen_cells();
    for (int c = column; c < column + width; ++c) s.push_back(static_cast<char>(cells[row * kScreenColumns + c] & 0xFF));
    return s;
}

class ValueEditors : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        reset_text_screen();
        // Expected offsets depend on this date and on its weekday, because a result on a weekend
        // can move. Changing it changes the stored values in several tests.
        fix_time_of_day(1993, 3, 5);   // a Friday
        set_message_reporter(capture);
        g_shown.clear();
        unsetenv("EURODATE");
        unsetenv("EUROPHON");
    }
    void TearDown() override {
        set_epoch_source(nullptr);
        set_message_reporter(nullptr);
        unsetenv("EURODATE");
        unsetenv("EUROPHON");
    }
    // A failed ASSERT leaves only this helper. The calling test goes on, so a script that does not
    // parse also shows up as later failures.
    static void keys_are(const char* script) { ASSERT_TRUE(keyboard_use_script(script)) << script; }
    static std::string date_after(const char* start, const char* script, uint16_t* key = nullptr,
                                  uint16_t (*editor)(char*, int, int) = edit_date) {
        keys_are(script);
        // Only eight characters are copied in, so the ninth byte stays zero and ends the string
        // returned below. The start text must have at least eight characters.
        char date[9] = {};
        std::memcpy(date, start, 8);
        uint16_t k = editor(date, 5, 10);
        if (key) *key = k;
        // A key left over means the editor ended earlier than the script expects, even when the
        // stored date happens to be right.
        EXPECT_EQ(keyboard_keys_left(), 0) << script;
        return date;
    }
};

// A short year is given a century: 95 becomes 1995 and 05 becomes 2005. With year 00, or no year,
// month and day count forward from today: 5 March plus 7 months and 4 days is 9 October. The
// fourth digit of a full year ends the edit, so the 1996 script has no Enter.
TEST_F(ValueEditors, TypedDatesGetTheirCenturyOrBecomeOffsets) {
    struct Case {
        const char* script;
        const char* stored;
    } cases[] = {
        {"\"07\" \"04\" \"95\" Enter", "19950704"},
        {"\"07\" \"04\" \"05\" Enter", "20050704"},
        {"\"07\" \"04\" \"00\" Enter", "19931011"},   // 7 months 4 days on: Saturday 9 Oct, moved to Monday
        {"Enter \"05\" Enter", "19930310"},           // five days from Friday 5 March
        {"\"02\" \"29\" \"1996\"", "19960229"},
        {"Enter Enter Enter", "        "},           // left as the placeholder: no date
    };
    for (const Case& c : cases) EXPECT_EQ(date_after("        ", c.script), c.stored) << c.script;
    EXPECT_TRUE(g_shown.empty());
}

// Esc does not get past an impossible date. 13/01/1995 is reported when the year is complete, Esc
// on it is reported again, and only then is the month retyped. The two Enters keep day 01 and year
// 1995, which gives 19951201 after two messages.
TEST_F(ValueEditors, ImpossibleDatesAreTypedAgainEvenAfterEsc) {
    // 13/01/1995, then Esc on the same wrong date, then month 12.
    EXPECT_EQ(date_after("        ", "\"13\" \"01\" \"1995\" Esc \"12\" Enter Enter"), "19951201");
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].number, kMsgWrongDate);
    g_shown.clear();
    EXPECT_EQ(date_after("        ", "\"02\" \"31\" \"1995\" \"02\" \"28\" Enter"), "19950228");
    ASSERT_EQ(g_shown.size(), 1u);
}

// Keys follow the screen order of month, day, year, while the stored text puts the year first. A
// typed 07 in the day therefore ends up last, as ~~~~~~07. A tilde after the number keeps a year
// relative and pads it, so -1~~ is stored as -001.
TEST_F(ValueEditors, RelativeDatesStayRelative) {
    EXPECT_EQ(date_after("        ", "\"~~\" \"07\" \"~~~~\""), "~~~~~~07");
    EXPECT_EQ(date_after("        ", "\"-1\" Enter \"~~~~\""), "~~~~-1~~");
    EXPECT_EQ(date_after("        ", "Enter Enter \"-1~~\""), "-001~~~~");
    EXPECT_EQ(date_after("        ", "Enter Enter \"-1\" Enter"), "19920305");   // no tilde: a year back, as typed
}

// One question mark in the year fills all four stored year positions, with or without a tilde
// after it. The other parts keep the rules of edit_date, so relative days and two-digit years
// still work here.
TEST_F(ValueEditors, AConditionDateTakesAQuestionMarkForAnyYear) {
    struct Case {
        const char* start;
        const char* script;
        const char* stored;
    } cases[] = {
        {"        ", "\"12\" \"25\" \"?~\" Enter", "????1225"},
        {"        ", "\"12\" \"25\" \"?\" Enter", "????1225"},
        {"        ", "\"~~\" \"~~\" \"?\" Enter", "????~~~~"},
        {"        ", "\"~~\" \"-7\" \"~~~~\"", "~~~~~~-7"},
        {"????1225", "Enter Enter Enter", "????1225"},      // passed over, kept
        {"        ", "\"07\" \"04\" \"95\" Enter", "19950704"},
    };
    for (const Case& c : cases) EXPECT_EQ(date_after(c.start, c.script, nullptr, edit_condition_date), c.stored) << c.script;
    EXPECT_TRUE(g_shown.empty());
    // A month that no year has is typed again.
    EXPECT_EQ(date_after("        ", "\"13\" \"25\" \"?\" Enter \"12\" Enter Enter", nullptr, edit_condition_date),
              "????1225");
    // No message came from the cases above, so this one belongs to month 13. Only the month is
    // retyped; day 25 and the question mark survive the refusal.
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].number, kMsgWrongDate);
}

// F5 replaces the date whatever it held and wherever the cursor stands, here after a move to the
// right. The caller sees kEnter and so needs no separate case for F5.
TEST_F(ValueEditors, F5StoresTodayAndEndsAsEnter) {
    uint16_t key = 0;
    EXPECT_EQ(date_after("19950704", "Right F5", &key), "19930305");
    EXPECT_EQ(key, keys::kEnter);
}

// The variable changes the order of typing and display only. The keys 08 then 03 mean 8 March, and
// the stored form is still year, month, day.
TEST_F(ValueEditors, DayFirstWithEurodate) {
    setenv("EURODATE", "1", 1);
    EXPECT_EQ(date_after("        ", "\"08\" \"03\" \"1995\""), "19950308");
    EXPECT_EQ(screen_row(5, 10, 10), "08/03/1995");
}

TEST_F(ValueEditors, TheDateEditorRestoresRows22And23) {
    write_text_at(22, 60, 7, "under the label", 0);
    EXPECT_EQ(date_after("19950704", "Esc"), "19950704");
    EXPECT_EQ(screen_row(22, 60, 15), "under the label");
    EXPECT_EQ(screen_row(5, 10, 10), "07/04/1995");
}

// Hour 24 is accepted with minutes 00 alone. 24:30 gives one message and both parts are typed
// again, while after 12:60 an Enter keeps the hour and only the minutes change. Parts left blank
// become 00, and a single digit gets a leading zero.
TEST_F(ValueEditors, TimesAcceptMidnightAsTwentyFourOnly) {
    struct Case {
        const char* script;
        const char* stored;
        size_t messages;
    } cases[] = {
        {"\"24\" \"00\"", "2400", 0},
        {"\"24\" \"30\" \"23\" \"30\"", "2330", 1},
        {"\"12\" \"60\" Enter \"59\"", "1259", 1},
        {"Enter Enter", "0000", 0},
        {"\"9\" Enter \"5\" Enter", "0905", 0},
    };
    for (const Case& c : cases) {
        g_shown.clear();
        keys_are(c.script);
        char time[5] = "    ";
        edit_time(time, 6, 10);
        EXPECT_EQ(std::string(time), c.stored) << c.script;
        EXPECT_EQ(g_shown.size(), c.messages) << c.script;
        for (const Shown& s : g_shown) EXPECT_EQ(s.number, kMsgWrongTime);
        EXPECT_EQ(keyboard_keys_left(), 0) << c.script;
    }
}

TEST_F(ValueEditors, PhonesTypeInThreeGroupsOrFreely) {
    char phone[21] = "          EXTRA TEXT";
    // The tenth digit ends the edit by itself and is reported as Enter. Only the first ten bytes
    // are rewritten, so the text behind them has to survive.
    keys_are("\"617\" \"555\" \"1234\"");
    EXPECT_EQ(edit_phone(phone, 7, 10), keys::kEnter);
    EXPECT_EQ(std::string(phone, 20), "6175551234EXTRA TEXT");
    EXPECT_EQ(screen_row(7, 10, 14), "(617) 555-1234");

    keys_are("Tab \"999\" Esc");   // Tab leaves the area code, Esc ends in the number
    EXPECT_EQ(edit_phone(phone, 7, 10), keys::kEsc);
    EXPECT_EQ(std::string(phone, 10), "6179991234");

    // In the free style the whole twenty-character field is typed as one text and padded with
    // blanks. The memset stops before the terminator in the last byte.
    setenv("EUROPHON", "1", 1);
    std::memset(phone, ' ', 20);
    keys_are("\"+44 20 7946 0000\" Enter");
    edit_phone(phone, 7, 10);
    EXPECT_EQ(std::string(phone, 20), "+44 20 7946 0000    ");
}

TEST_F(ValueEditors, NumbersTakeWhatFitsAndKeepTheOldValueOtherwise) {
    double value = 42;
    // The message leaves the editor in the field, so the Esc that follows ends the edit and 42
    // stays. The message carries the field's digit count; with decimals it carries both, as in {5,
    // 2} below.
    keys_are("\"123456\" Enter Esc");   // six digits in a 5-digit field
    EXPECT_EQ(edit_number(&value, 8, 10, 5, 0), keys::kEsc);
    EXPECT_EQ(value, 42);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].number, kMsgTooManyDigits);
    EXPECT_EQ(g_shown[0].numbers, std::vector<long>{5});

    g_shown.clear();
    keys_are("\"1.2.3\" Enter \"12.5\" Enter");
    EXPECT_EQ(edit_number(&value, 8, 10, 5, 2), keys::kEnter);
    EXPECT_EQ(value, 12.5);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].number, kMsgTooManyDecimals);
    EXPECT_EQ(g_shown[0].numbers, (std::vector<long>{5, 2}));
    // Five whole digits, a comma, a point, two decimals and a sign place make ten columns, so
    // 12.50 gets five blanks in front.
    EXPECT_EQ(screen_row(8, 10, 10), "     12.50");
}

TEST_F(ValueEditors, ALetterSendsTheCursorHomeAndStoresNothing) {
    double value = 0;
    // The x is not entered but moves the cursor to the start while 123 stays in the field. The 9
    // then replaces the 1, which gives 923 and not 1239.
    keys_are("\"123x9\" Tab");
    edit_number(&value, 8, 10, 5, 0);
    EXPECT_EQ(value, 923);   // the 9 overwrote the first position
}

TEST_F(ValueEditors, AValuePassedOverKeepsItsPrecisionAndItsStars) {
    // At two decimals the display cannot show 1.005 in full. Reading the screen text back would
    // lose the third decimal, so an untouched field must leave the double alone. The same holds
    // for 1e12, which shows only stars.
    double value = 1.005;
    keys_are("Tab");
    EXPECT_EQ(edit_number(&value, 8, 10, 5, 2), keys::kTab);
    EXPECT_EQ(value, 1.005);
    value = 1e12;
    keys_are("Enter");
    edit_number(&value, 8, 10, 5, 0);
    EXPECT_EQ(value, 1e12);
    EXPECT_EQ(screen_row(8, 10, 7), " ******");   // the cell under the cursor shows a star as blank
}

TEST_F(ValueEditors, IntegerFieldsRefuseValuesOutsideTheirType) {
    double lowest = 0, highest = 0;
    ASSERT_TRUE(integer_type_range(kInteger, &lowest, &highest));
    double value = 7;
    // 40000 fits the five digits of the field but not the two-byte integer type, so the refusal
    // comes from the range and not from the width.
    keys_are("\"40000\" Enter Esc");
    edit_number_in_range(&value, 8, 10, 5, 0, lowest, highest);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].number, 0);   // a written-in text

    ASSERT_TRUE(integer_type_range(kTinyInteger, &lowest, &highest));
    keys_are("\"255\" Enter");
    edit_number_in_range(&value, 8, 10, 3, 0, lowest, highest);
    EXPECT_EQ(value, 255);
    // A numeric field is not an integer type and has no such range, which the function tells by
    // returning false.
    EXPECT_FALSE(integer_type_range(kNumeric, &lowest, &highest));
}

}  // namespace
