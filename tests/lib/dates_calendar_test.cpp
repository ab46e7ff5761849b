// Date arithmetic: month lengths, weekdays, stored-date validity and the
// relative dates with their weekend rule, on a fixed "today".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/relative_dates.h"
#include "platform/clock/clock.h"

namespace {

// Checks the calendar helpers directly and the relative dates against a clock set to a chosen day.
// resolve() sets that day, copies the eight characters into a terminated buffer and has
// resolve_default_date rewrite them in place. The value is a year part of four characters, then
// month and day parts of two, each a signed offset or tildes. The clock setting outlives a single
// test, so TearDown clears it.
class RelativeDates : public ::testing::Test {
protected:
    void TearDown() override { set_epoch_source(nullptr); }
    static std::string resolve(const char* value, CalendarDate on) {
        fix_time_of_day(on.year, on.month, on.day);
        char date[9] = {};
        std::memcpy(date, value, 8);
        resolve_default_date(date);
        return date;
    }
};

// 2000 is a leap year because 400 divides it. Weekdays count from Sunday as 0. Validity checks the
// day against its own month's length and bounds the year as well: 1799 and 3000 fail although
// their month and day exist.
TEST(Calendar, MonthLengthsWeekdaysAndValidity) {
    EXPECT_EQ(month_length(1996, 2), 29);
    EXPECT_EQ(month_length(1995, 2), 28);
    EXPECT_EQ(month_length(2000, 2), 29);
    EXPECT_EQ(month_length(1995, 4), 30);
    EXPECT_EQ(month_length(1995, 12), 31);
    EXPECT_EQ(day_of_week(1993, 3, 5), 5);    // Friday
    EXPECT_EQ(day_of_week(1993, 3, 8), 1);    // Monday
    EXPECT_EQ(day_of_week(1980, 1, 1), 2);    // Tuesday
    EXPECT_EQ(day_of_week(2024, 12, 29), 0);  // Sunday
    EXPECT_TRUE(date_is_valid(1996, 2, 29));
    EXPECT_FALSE(date_is_valid(1995, 2, 29));
    EXPECT_FALSE(date_is_valid(1995, 2, 31));
    EXPECT_FALSE(date_is_valid(1995, 4, 31));
    EXPECT_FALSE(date_is_valid(1799, 12, 31));
    EXPECT_FALSE(date_is_valid(3000, 1, 1));
    EXPECT_FALSE(date_is_valid(1995, 13, 1));
}

// The parts stand side by side with no separator, so the length alone keeps a read out of the next
// part. Leading blanks are skipped, and a tilde ends the number: "1~" is 1 and "~~~~" is 0.
TEST(Calendar, SignedPartsReadLikeADecimalNumber) {
    EXPECT_EQ(read_signed_part("-001", 4), -1);
    EXPECT_EQ(read_signed_part("0001", 4), 1);
    EXPECT_EQ(read_signed_part("~~~~", 4), 0);
    EXPECT_EQ(read_signed_part(" 7", 2), 7);
    EXPECT_EQ(read_signed_part("-1", 2), -1);
    EXPECT_EQ(read_signed_part("1~", 2), 1);
    EXPECT_EQ(read_signed_part("  ", 2), 0);
    EXPECT_EQ(read_signed_part("12345", 2), 12);   // never past its part
}

TEST_F(RelativeDates, WeekendsMoveInTheDirectionOfTheDayOffset) {
    const CalendarDate friday{1993, 3, 5}, monday{1993, 3, 8}, saturday{1993, 3, 6};
    // Friday the 5th plus 1 is Saturday, moved on to Monday the 8th; below, Monday minus 1 is
    // Sunday, moved back to Friday the 5th.
    EXPECT_EQ(resolve("~~~~~~01", friday), "19930308");
    EXPECT_EQ(resolve("~~~~~~-1", monday), "19930305");
    EXPECT_EQ(resolve("~~~~~~~~", saturday), "19930306");   // today as it is
    EXPECT_EQ(resolve("~~~~~~00", saturday), "19930306");
    EXPECT_EQ(resolve("~~~~~~07", friday), "19930312");
}

// The parts 1, -1 and 0 sum to 0, so a test of the sum would take this for today and skip the
// weekend rule.
TEST_F(RelativeDates, OffsetsThatOnlyAddUpToZeroAreNotToday) {
    // +1 year -1 month from Friday 5 March 1993 is Saturday 5 February 1994,
    // moved forwards (day offset 0) to Monday the 7th.
    EXPECT_EQ(resolve("0001-1~~", {1993, 3, 5}), "19940207");
}

TEST_F(RelativeDates, MonthEndsLeapDaysAndTildesAnywhere) {
    EXPECT_EQ(resolve("~~~~01~~", {1995, 1, 31}), "19950303");   // 31 February is 3 March, a Friday
    EXPECT_EQ(resolve("~~~~~~01", {1996, 2, 28}), "19960229");
    EXPECT_EQ(resolve("~~~~~~01", {1995, 12, 31}), "19960101");
    EXPECT_EQ(resolve("~~~~~~-1", {1996, 1, 1}), "19951229");    // Sunday 31 Dec back to Friday
    // 29 February does not exist in 1995, so the extra day runs over into 1 March.
    EXPECT_EQ(resolve("-001~~~~", {1996, 2, 29}), "19950301");
    EXPECT_EQ(resolve("000001~~", {1995, 1, 10}), "19950210");   // a tilde in the day part only
    // January minus 2 months borrows from the year and lands in November 1994.
    EXPECT_EQ(resolve("~~~~-2~~", {1995, 1, 10}), "19941110");
}

// A tilde is what marks a value as relative; without one, even eight blanks come back unchanged
// and today plays no part.
TEST_F(RelativeDates, ValuesWithoutATildeAreLeftAlone) {
    EXPECT_EQ(resolve("19950704", {1993, 3, 5}), "19950704");
    EXPECT_EQ(resolve("        ", {1993, 3, 5}), "        ");
}

TEST_F(RelativeDates, HugeOffsetsStayWithinFourDigitYears) {
    fix_time_of_day(1993, 3, 5);
    char text[9];
    char field[9] = "xxxxxxxx";
    // The largest 16-bit offsets would put the year at 34760, too wide for the eight-character
    // text, so the result stops at the last four-digit date; the negative ones below stop at the
    // first day of year 1.
    int16_t offsets[3] = {32767, 32767, 32767};
    date_from_today(text, field, offsets);
    EXPECT_STREQ(text, "99991231");
    EXPECT_EQ(std::string(field, 8), "99991231");
    int16_t back[3] = {-32768, 0, -32768};
    date_from_today(text, nullptr, back);
    EXPECT_STREQ(text, "00010101");
}

// The array is both input and output: 0, 0, 3 goes in and 1993, 3, 8 comes out, the date after the
// weekend move. A caller must fill it again before another call.
TEST_F(RelativeDates, OffsetsComeBackAsTheResultsParts) {
    fix_time_of_day(1993, 3, 5);
    char text[9];
    int16_t offsets[3] = {0, 0, 3};
    date_from_today(text, nullptr, offsets);
    EXPECT_STREQ(text, "19930308");
    EXPECT_EQ(offsets[0], 1993);
    EXPECT_EQ(offsets[1], 3);
    EXPECT_EQ(offsets[2], 8);
}

}  // namespace
