// The display forms of dates, phones and numbers in both national styles,
// and the filter of number characters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/dates/display_formats.h"

namespace {

// Compares the display forms with hand-written cases and, for numbers, with text built from the C
// library's printf. number_table supplies the doubles and number_by_printf the expected grouped
// form, and the two printf tests run through them in many digit and decimal combinations. The date
// and phone tests choose the national style with ScopedEnv, which takes effect on the next call.
// Its destructor unsets the variable and does not bring back an earlier value.
struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* n, bool set) : name(n) { set ? setenv(n, "1", 1) : unsetenv(n); }
    ~ScopedEnv() { unsetenv(name); }
};

TEST(DisplayFormats, DatesShowMonthFirstOrDayFirst) {
    {
        ScopedEnv e("EURODATE", false);
        EXPECT_STREQ(format_date("19950308"), "03/08/1995");
        // The formatter moves positions and does not look at what they hold, so letters come out
        // rearranged just as digits do.
        EXPECT_STREQ(format_date("YYYYMMDD"), "MM/DD/YYYY");
    }
    ScopedEnv e("EURODATE", true);
    EXPECT_STREQ(format_date("19950308"), "08/03/1995");
    EXPECT_STREQ(format_date("YYYYMMDD"), "DD/MM/YYYY");
}

TEST(DisplayFormats, PhonesShowInGroupsOrAsFreeText) {
    // The twenty bytes are filled completely and have no terminator, so format_phone must take the
    // length from the field size and not search for an end.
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

// The width adds whole digits, one comma for each full group of three in front of another digit, a
// point if there are decimals, the decimals, and a sign place. For 7 and 2 that is 7 + 2 + 1 + 2 +
// 1 = 13. For 20 and 4 the sum would be 32, which the cap cuts to 23.
TEST(DisplayFormats, NumberWidthsLeaveRoomForCommasPointAndSign) {
    EXPECT_EQ(number_width(7, 2), 13);
    EXPECT_EQ(number_width(5, 0), 7);
    EXPECT_EQ(number_width(1, 0), 2);
    EXPECT_EQ(number_width(0, 0), 1);
    EXPECT_EQ(number_width(20, 4), 23);   // capped
}

// What counts is whether the text fits the width, not the number of digits. A positive value may
// use the sign place: 1e17 has 18 digits and 5 commas, exactly the 23 columns of a 17-digit field.
// A value that does not fit fills the width with stars and is never cut.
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
        // Beyond what 32 bits hold, as far as the width goes.
        {10, 0, 3e9, " 3,000,000,000"},
        {12, 0, 4988005000.0, "   4,988,005,000"},
        {10, 2, -4988005000.0, "-4,988,005,000.00"},
        {17, 0, 1e17, "100,000,000,000,000,000"},
        {20, 2, 1e20, "***********************"},
        {20, 0, 1e300, "***********************"},
        {20, 0, -1e300, "***********************"},
        {10, 0, -2147483647.0, "-2,147,483,647"},
        {2, 0, 0, "  0"},
    };
    for (const Case& c : cases) {
        std::string expected = c.shown;
        EXPECT_EQ(format_number(c.digits, c.decimals, c.value), expected) << c.digits << "," << c.decimals << " " << c.value;
    }
    EXPECT_EQ(std::string(format_number(7, 2, std::nan(""))), std::string(13, '*'));
    EXPECT_EQ(std::string(format_number(7, 2, INFINITY)), std::string(13, '*'));
    // Thirty decimals could not fit in 23 columns whatever the value is, so even 1.0 gives stars.
    EXPECT_EQ(std::string(format_number(3, 30, 1.0)), std::string(23, '*'));   // decimals beyond the cap
}

namespace {

// Random and edge values for the number forms: ties in binary (halves,
// quarters, eighths), decimal near-ties that are not exact, cents, both
// signs, zeros, the tiniest and the edges of the shown range and beyond.
std::vector<double> number_table() {
    std::vector<double> v = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.625, 1.005, 2.675, 0.045,
                             1e-300, -1e-300, 5e-324, -5e-324, 1e-10, 0.0049999999, 0.995, 999.995, 9.5,
                             2147483647.0, -2147483647.0, 2147483647.5, 2147483647.99, 2147483648.0, -2147483648.0,
                             4294967296.5, 1e15, -1e20, 123456789.123456789, 99999.999999, 0.1, 0.7, 1.0 / 3.0};
    // The fixed seed gives the same table on each run of a build, so a failing value can be found
    // again.
    std::mt19937_64 random(1994);
    for (int i = 0; i < 20000; ++i) {
        // The remainder lies between 0 and 4294967295. Subtracting 2147483648 moves it onto the
        // full signed 32-bit range.
        const double whole = static_cast<double>(static_cast<int64_t>(random() % 4294967296u) - 2147483648);
        v.push_back(whole);
        v.push_back(whole / 2);   // halves
        v.push_back(static_cast<double>(static_cast<int64_t>(random() % 200000001) - 100000000) / 100);   // cents
        // Dropping 11 bits leaves 53, as many as a double holds exactly, so the conversion does
        // not round. ldexp then divides by a power of two up to 2 to the 83rd.
        v.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 84)));   // any scale
        // For example, 12.5 / 100 is 0.125, an exact tie at two decimals. 100.5 / 100 is 1.005,
        // which binary cannot hold exactly, so rounding must follow the stored value and not the
        // decimal one.
        const double tie = (static_cast<double>(random() % 2000000) + 0.5) / std::pow(10.0, random() % 10);
        v.push_back(random() % 2 ? tie : -tie);   // near-ties in decimal
        double any;
        const uint64_t bits = random();
        std::memcpy(&any, &bits, sizeof any);   // every exponent, NaNs and infinities
        v.push_back(any);
    }
    return v;
}

// format_number's form built from printf's text: commas every third whole
// digit, right-aligned in the width, stars when it does not fit.
std::string number_by_printf(int digits, int decimals, double value) {
    const int w = number_width(digits, decimals);
    const std::string stars(static_cast<size_t>(w), '*');
    // Values that are not finite would print as words, so they are turned into stars before any
    // text is made. The second test covers decimals that the capped width has no room for.
    if (!std::isfinite(value) || decimals >= w) return stars;
    char plain[400];
    std::snprintf(plain, sizeof plain, "%.*f", decimals, value);
    std::string text = plain;
    // The sign is left out of the grouping. In -123 the point is taken at 4 and the loop needs
    // more than 4, so no comma lands right after the minus.
    const size_t first = text[0] == '-' ? 1 : 0;
    size_t point = text.find('.');
    if (point == std::string::npos) point = text.size();
    // Commas go in from the point leftwards, so an insertion does not move the places still to
    // come. 1234567.89 gets one at 4, then one at 1, and becomes 1,234,567.89.
    for (size_t at = point; at > first + 3; at -= 3) text.insert(at - 3, ",");
    if (text.size() > static_cast<size_t>(w)) return stars;
    return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

}  // namespace

TEST(DisplayFormats, FixedPointTextIsPrintfs) {
    // The largest double has 309 whole digits. With sign, point, twelve decimals and terminator
    // that is 324 bytes, which 400 holds.
    char ours[400], theirs[400];
    for (double value : number_table()) {
        for (int decimals = 0; decimals <= 12; ++decimals) {
            const int n = fixed_point_text(value, decimals, ours, sizeof ours);
            std::snprintf(theirs, sizeof theirs, "%.*f", decimals, value);
            ASSERT_STREQ(ours, theirs) << "%.*f of " << decimals << " decimals";
            // The return value is the length without the terminator, and it has to agree with the
            // text for NaN and infinity too.
            ASSERT_EQ(n, static_cast<int>(std::strlen(theirs)));
        }
    }
}

TEST(DisplayFormats, NumberFormsMatchPrintfWithCommas) {
    const std::vector<double> values = number_table();
    // The random part of the table repeats its six kinds of value in order. A step of 7 moves on
    // by one kind each time, so the smaller sample still meets all of them.
    for (size_t i = 0; i < values.size(); i += 7) {
        for (int digits = 0; digits <= 15; ++digits) {
            for (int decimals = 0; decimals <= 9; ++decimals) {
                ASSERT_EQ(format_number(digits, decimals, values[i]), number_by_printf(digits, decimals, values[i]))
                    << digits << "," << decimals << " " << values[i];
            }
        }
    }
}

// Characters in front of the number are skipped and commas inside it are dropped, but a blank
// after it ends it: 12 34 gives 12, not 1234. A text without number characters becomes empty. The
// work is done in place, hence the copy into a buffer that can be written.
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
    // Fifty digits are cut to 39, so a caller gets a bounded text even from a long run of valid
    // characters.
    char many[64];
    std::memset(many, '7', 50);
    many[50] = '\0';
    keep_number_chars(many);
    EXPECT_EQ(std::strlen(many), 39u);
}

}  // namespace
