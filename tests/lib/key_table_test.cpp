// The key-table dispatcher: a row's conditions tested in order before its
// action, the first refusal ending the key, rows narrowed to a page.
#include <gtest/gtest.h>

#include <string>

#include "lib/keyboard/key_table.h"

namespace {

struct Probe {
    std::string log;
    uint32_t refuse = 0;
    uint32_t held = 0;
    bool holds(uint32_t need) const { return (need & held) != 0; }
    bool check(uint32_t need, uint16_t) {
        log += "c" + std::to_string(need) + " ";
        return (need & refuse) == 0;
    }
};

KeyResult act_a(Probe& p, uint16_t&) { p.log += "a"; return KeyResult::kStay; }
KeyResult act_b(Probe& p, uint16_t& key) { p.log += "b"; key = 99; return KeyResult::kLeave; }

constexpr KeyRow<Probe> kRows[] = {
    {.key = 1, .action = act_a, .needs = key_needs::kRecordShown | key_needs::kSavedFirst},
    {.key = 2, .action = act_a, .page = 0},
    {.key = 2, .action = act_b, .page = 1},
    {.key = 4, .action = act_a, .needs = key_needs::kSavedFirst, .when = key_needs::kRecordShown | key_needs::kMainPage},
    {.key = 4, .action = act_b},
};

TEST(KeyTable, ConditionsInOrderThenAction) {
    struct Case { uint16_t key; int page; uint32_t refuse; KeyResult result; const char* log; uint32_t held = 0; };
    const Case cases[] = {
        {1, -1, 0, KeyResult::kStay, "c1 c4 a"},
        {1, -1, key_needs::kRecordShown, KeyResult::kStay, "c1 "},
        {1, -1, key_needs::kSavedFirst, KeyResult::kStay, "c1 c4 "},
        {2, 0, 0, KeyResult::kStay, "a"},
        {2, 1, 0, KeyResult::kLeave, "b"},
        {3, -1, 0, KeyResult::kNotMine, ""},
        // `when` picks the row without refusing: every bit must hold, else the next row
        {4, -1, 0, KeyResult::kStay, "c4 a", key_needs::kRecordShown | key_needs::kMainPage},
        {4, -1, key_needs::kSavedFirst, KeyResult::kStay, "c4 ", key_needs::kRecordShown | key_needs::kMainPage},
        {4, -1, 0, KeyResult::kLeave, "b", key_needs::kRecordShown},
        {4, -1, 0, KeyResult::kLeave, "b"},
    };
    for (const Case& c : cases) {
        Probe p;
        p.refuse = c.refuse;
        p.held = c.held;
        uint16_t key = c.key;
        EXPECT_EQ(dispatch_key<Probe>(p, kRows, key, c.page), c.result) << c.key << "/" << c.page;
        EXPECT_EQ(p.log, c.log) << c.key << "/" << c.page;
    }
}

// A screen whose rows need nothing has no check; an action may be a
// member of a base of the screen.
struct BaseScreen {
    int calls = 0;
    KeyResult leave(uint16_t&) {
        ++calls;
        return KeyResult::kLeave;
    }
};
struct PlainScreen : BaseScreen {};

constexpr KeyRow<PlainScreen> kPlainRows[] = {
    {.key = 5, .action = member_action<PlainScreen, &PlainScreen::leave>},
    {.key = 6, .action = member_action<PlainScreen, &PlainScreen::leave>, .needs = key_needs::kRecordShown},
    {.key = 7, .action = member_action<PlainScreen, &PlainScreen::leave>, .when = key_needs::kRecordShown},
};

TEST(KeyTable, AScreenWithoutChecksTakesOnlyRowsThatNeedNothing) {
    PlainScreen s;
    uint16_t key = 5;
    EXPECT_EQ(dispatch_key<PlainScreen>(s, kPlainRows, key), KeyResult::kLeave);
    key = 6;
    EXPECT_EQ(dispatch_key<PlainScreen>(s, kPlainRows, key), KeyResult::kStay);
    key = 7;
    EXPECT_EQ(dispatch_key<PlainScreen>(s, kPlainRows, key), KeyResult::kNotMine);
    EXPECT_EQ(s.calls, 1);
}

}  // namespace
