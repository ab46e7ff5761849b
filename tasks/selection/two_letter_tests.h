// The nine two-letter tests in one table: the letters, the start-key code,
// the letter sum a condition line or the find dialog's field test stores,
// and where each may be used. The selection's checks, the hand-pick search
// and the find dialog read them here.
#pragma once

#include <cstdint>

#include "tasks/records/condition_records.h"

// Where a test may be used (bits of TwoLetterTest::uses).
enum TestUse : uint8_t {
    kTestOnKey = 1,      // a start key, the hand-pick search, the find dialog's key line
    kTestOnField = 2,    // a condition line, the find dialog's test on a text field
    kTestOnNumber = 4,   // the find dialog's test on a number field
};

struct TwoLetterTest {
    char letters[3];
    StartTest start_code;
    ComparisonTest sum;
    uint8_t uses;
};

constexpr uint8_t kTestAnywhere = kTestOnKey | kTestOnField | kTestOnNumber;
constexpr uint8_t kTestOnText = kTestOnKey | kTestOnField;   // a number has no prefix or part

// In the order of the start-key codes.
inline constexpr TwoLetterTest kTwoLetterTests[] = {
    {.letters = "PM", .start_code = kStartPM, .sum = kTestPM, .uses = kTestOnText},
    {.letters = "NE", .start_code = kStartNE, .sum = kTestNE, .uses = kTestAnywhere},
    {.letters = "LT", .start_code = kStartLT, .sum = kTestLT, .uses = kTestAnywhere},
    {.letters = "GT", .start_code = kStartGT, .sum = kTestGT, .uses = kTestAnywhere},
    {.letters = "LE", .start_code = kStartLE, .sum = kTestLE, .uses = kTestAnywhere},
    {.letters = "GE", .start_code = kStartGE, .sum = kTestGE, .uses = kTestAnywhere},
    {.letters = "EQ", .start_code = kStartEQ, .sum = kTestEQ, .uses = kTestAnywhere},
    {.letters = "NF", .start_code = kStartNF, .sum = kTestNF, .uses = kTestOnText},
    {.letters = "SF", .start_code = kStartSF, .sum = kTestSF, .uses = kTestOnText},
};

constexpr bool two_letter_tests_agree() {
    for (int i = 0; i < 9; ++i) {
        const TwoLetterTest& t = kTwoLetterTests[i];
        if (t.start_code != i || t.sum != t.letters[0] + t.letters[1]) return false;
    }
    return true;
}
static_assert(two_letter_tests_agree());

// The test typed in a 2-character field (either case), whole, when it may
// be used there; nullptr otherwise.
const TwoLetterTest* find_two_letter_test(const char* typed, uint8_t use);
// Whether the stored letters (as they are) are one of the nine.
bool is_two_letter_test(const char stored[2]);
// The two letters of a StartTest code (PM for codes above 8), and the
// start-key code of a test text; -1 for a text that is none of the nine.
const char* test_letters(uint8_t test);
int test_code(const char* text);
// The letters of a stored letter sum; nullptr for none of the nine.
const char* sum_test_letters(int sum);
