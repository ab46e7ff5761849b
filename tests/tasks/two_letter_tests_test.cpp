// The table of the nine two-letter tests: typed in either case, whole,
// and only where each may be used; the start-key code and the letter sum
// read back to the same letters.
#include <gtest/gtest.h>

#include <string>

#include "tasks/selection/two_letter_tests.h"

namespace {

TEST(TwoLetterTests, EachIsFoundOnlyWhereItMayBeUsed) {
    struct Case {
        const char* typed;
        uint8_t use;
        const char* found;   // nullptr: refused
    };
    const Case cases[] = {
        {"pm", kTestOnKey, "PM"},   {"Sf", kTestOnField, "SF"}, {"EQ", kTestOnNumber, "EQ"},
        {"PM", kTestOnNumber, nullptr}, {"NF", kTestOnNumber, nullptr}, {"SF", kTestOnNumber, nullptr},
        {"P ", kTestOnKey, nullptr}, {"P", kTestOnKey, nullptr},     {"", kTestOnKey, nullptr},
        {"XX", kTestAnywhere, nullptr}, {"GE", kTestOnNumber, "GE"},
    };
    for (const Case& c : cases) {
        const TwoLetterTest* t = find_two_letter_test(c.typed, c.use);
        if (c.found == nullptr) {
            EXPECT_EQ(t, nullptr) << "'" << c.typed << "'";
        } else {
            ASSERT_NE(t, nullptr) << "'" << c.typed << "'";
            EXPECT_STREQ(t->letters, c.found);
        }
    }
}

TEST(TwoLetterTests, CodesAndSumsReadBackToTheirLetters) {
    for (const TwoLetterTest& t : kTwoLetterTests) {
        EXPECT_EQ(test_code(t.letters), t.start_code) << t.letters;
        EXPECT_STREQ(test_letters(t.start_code), t.letters);
        EXPECT_STREQ(sum_test_letters(t.sum), t.letters);
    }
    EXPECT_STREQ(test_letters(9), "PM");   // codes above 8 pass every key
    EXPECT_EQ(test_code("ge"), kStartGE);
    EXPECT_EQ(test_code("QQ"), -1);
    EXPECT_EQ(sum_test_letters(0), nullptr);
    // A stored condition line's letters count as they are stored.
    EXPECT_TRUE(is_two_letter_test("LT"));
    EXPECT_FALSE(is_two_letter_test("lt"));
}

}  // namespace
