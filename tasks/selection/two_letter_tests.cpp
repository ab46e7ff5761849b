// Looking the two-letter tests up by their letters, their start-key code
// or their letter sum.
#include "tasks/selection/two_letter_tests.h"

#include <cctype>
#include <iterator>

namespace {

// Finds rows of the test table by typed letters in either case, or by stored letters, code or sum
// exactly as given.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

const TwoLetterTest* find_two_letter_test(const char* typed, uint8_t use) {
    const char a = upper(typed[0]);
    // An empty text has no second character to read.
    const char b = a == '\0' ? '\0' : upper(typed[1]);
    for (const TwoLetterTest& t : kTwoLetterTests)
        if (t.letters[0] == a && t.letters[1] == b) return (t.uses & use) != 0 ? &t : nullptr;
    return nullptr;
}

// Case matters here: "pm" is refused, though find_two_letter_test accepts it.
bool is_two_letter_test(const char stored[2]) {
    for (const TwoLetterTest& t : kTwoLetterTests)
        if (t.letters[0] == stored[0] && t.letters[1] == stored[1]) return true;
    return false;
}

// The code doubles as the table index, which the header's static_assert guarantees.
const char* test_letters(uint8_t test) {
    return test < std::size(kTwoLetterTests) ? kTwoLetterTests[test].letters : kTwoLetterTests[kStartPM].letters;
}

int test_code(const char* text) {
    const TwoLetterTest* t = find_two_letter_test(text, kTestOnKey);
    return t != nullptr ? t->start_code : -1;
}

// The nine sums are all different, so one identifies its test: 'P' + 'M' is 80 + 77 = 157.
const char* sum_test_letters(int sum) {
    for (const TwoLetterTest& t : kTwoLetterTests)
        if (t.sum == sum) return t.letters;
    return nullptr;
}
