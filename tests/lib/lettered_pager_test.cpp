// The lettered pager's page starts and letters; the pause and the end
// question are driven through the pick lists' own tests.
#include <gtest/gtest.h>

#include "lib/picklist/lettered_pager.h"

namespace {

TEST(LetteredPager, LettersChooseOnlyLinesShown) {
    struct Case { uint16_t key; int lines; int line; };
    const Case cases[] = {
        {'A', 3, 0}, {'c', 3, 2}, {'D', 3, -1}, {'a', 0, -1}, {'@', 3, -1}, {0x1E00 | 'A', 3, -1}, {0xC1, 17, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pager_letter(c.key, c.lines), c.line) << c.key;
}

TEST(LetteredPager, BackTakesTheShownPageAndTheOneBefore) {
    PageStarts starts(3);
    EXPECT_EQ(starts.back("start"), "start");   // nothing shown yet
    starts.push("a");
    EXPECT_EQ(starts.back("start"), "a");       // one page: it starts again
    EXPECT_EQ(starts.size(), 0u);
    for (const char* k : {"a", "b", "c", "d"}) starts.push(k);   // "a" drops out
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts.back("start"), "c");
    EXPECT_EQ(starts.back("start"), "b");
    EXPECT_EQ(starts.back("start"), "start");
}

}  // namespace
