// The display forms of dates, phones and numbers in both national styles,
// and the filter of number characters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dates/display_formats.h"

namespace {

struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* n, bool set) : name(n) { set ? setenv(n, "1", 1) : unsetenv(n); }
    ~ScopedEnv() { unsetenv(name); }
};

TEST(DisplayFormats, DatesShowMonthFirstOrDayFirst) {
    {
        ScopedEnv e("EURODATE", false);
        EXPECT_STREQ(format_date("19950308"), "03/08/1995");
        EXPECT_STREQ(format_date("YYYYMMDD"), "MM/DD/YYYY");
    }
    ScopedEnv e("EURODATE", true);
    EXPECT_STREQ(format_date("19950308"), "08/03/1995");
    EXPECT_STREQ(format_date("YYYYMMDD"), "DD/MM/YYYY");
}

TEST(DisplayFormats, PhonesShowInGroupsOrAsFreeText) {
    char phone[20];
    std::memcpy(phone, "6175551234          ", 20);
    {
        ScopedEnv e("EUROPHON", false);
        EXPECT_STREQ(format_phone(phone), "(617) 555-1234");
    }
    ScopedEnv e("EUROPHON", true);
    std::memcpy(phone, "+44 20 7946 0000    ", 20);
    EXPECT_STREQ(format_phone(phone), "+44 20 7946 0000    ");
}

TEST(DisplayFormats, NumberWidthsLeaveRoomForCommasPointAndSign) {
    EXPECT_EQ(number_width(7, 2), 13);
    EXPECT_EQ(number_width(5, 0), 7);
    EXPECT_EQ(number_width(1, 0), 2);
    EXPECT_EQ(number_width(0, 0), 1);
    EXPECT_EQ(number_width(20, 4), 23);   // capped
}

TEST(DisplayFormats, NumbersAreRightAlignedWithCommasOrStars) {
    struct Case {
        int digits, decimals;
        double value;
        const char* shown;
    } cases[] = {
        {7, 2, 1234567.891, " 1,234,567.89"},
        {7, 2, 1234567890.0, "*************"},   // ten whole digits
        {7, 2, -1234567.5, "-1,234,567.50"},
        {7, 2, 0.0, "         0.00"},
        {5, 0, 12345, " 12,345"},
        {5, 0, -12345, "-12,345"},
        {3, 0, -1234, "****"},                   // would need six places
        {3, 0, 999, " 999"},
        {4, 1, 1000.04, " 1,000.0"},
        {10, 0, 3e9, "**************"},          // beyond the shown range
        {10, 0, -2147483647.0, "-2,147,483,647"},
        {2, 0, 0, "  0"},
    };
    for (const Case& c : cases) {
        std::string expected = c.shown;
        EXPECT_EQ(format_number(c.digits, c.decimals, c.value), expected) << c.digits << "," << c.decimals << " " << c.value;
    }
    EXPECT_EQ(std::string(format_number(7, 2, std::nan(""))), std::string(13, '*'));
    EXPECT_EQ(std::string(format_number(7, 2, INFINITY)), std::string(13, '*'));
    EXPECT_EQ(std::string(format_number(3, 30, 1.0)), std::string(23, '*'));   // decimals beyond the cap
}

TEST(DisplayFormats, KeepNumberCharsDropsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  1,234.50  ", "1234.50"},
        {"12 34", "12"},
        {"abc-5x", "-5"},
        {"$+7.25", "+7.25"},
        {"*******", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        keep_number_chars(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    char many[64];
    std::memset(many, '7', 50);
    many[50] = '\0';
    keep_number_chars(many);
    EXPECT_EQ(std::strlen(many), 39u);
}

}  // namespace
