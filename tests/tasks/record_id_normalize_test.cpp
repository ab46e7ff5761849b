// The record-id rule under its three settings (default, LEFTJUST,
// RIGHTJUST), looked up at each call, and the id shown where asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/settings/run_settings.h"
#include "platform/video/text_screen.h"
#include "tasks/record_ids/record_id.h"
#include "tests/support/screen_cells.h"

namespace {

// Runs normalize_record_id on typed text and compares the ten-character field it leaves with the
// expected one. The rule travels through the process environment: use_rule sets it, then
// normalized pads the text, normalises it in place and hands back the field. A rule stays in force
// until the next use_rule, so it is chosen before the call, and the fixture restores the default
// after each test.
enum Rule { kDefault, kLeft, kRight, kBoth };

// Both variables are removed first, since one left over from the last rule would turn kLeft into
// kBoth.
void use_rule(Rule rule) {
    unsetenv("LEFTJUST");
    unsetenv("RIGHTJUST");
    if (rule == kLeft || rule == kBoth) setenv("LEFTJUST", "", 1);
    if (rule == kRight || rule == kBoth) setenv("RIGHTJUST", "1", 1);
}

std::string normalized(const std::string& typed) {
    char id[11];
    // Pads with blanks and cuts at ten, so "ABC12345678" has lost its 8 before the rule sees it.
    std::snprintf(id, sizeof id, "%-10.10s", typed.c_str());
    normalize_record_id(id, 0, 0);
    return std::string(id, 10);
}

class RecordId : public ::testing::Test {
protected:
    void TearDown() override { use_rule(kDefault); }
};

TEST_F(RecordId, TheRuleInForceShapesTheId) {
    struct Case {
        Rule rule;
        const char* typed;
        const char* expected;
    };
    // By default the id splits at its first digit: "A1B2" keeps A on the left and moves 1B2 to the
    // right end, six blanks between. Digits alone go right even under LEFTJUST.
    const Case cases[] = {
        {kDefault, "123", "       123"},   {kDefault, "AB 17", "AB      17"}, {kDefault, "AB-17", "AB-     17"},
        {kDefault, "12AB", "      12AB"},  {kDefault, "#5", "#        5"},   {kDefault, "", "          "},
        {kDefault, "A1B2", "A      1B2"},  {kDefault, "ABC12345678", "ABC1234567"},
        {kDefault, "ab 1", "ab       1"},  // case stays as typed
        {kLeft, "123", "       123"},      {kLeft, "AB17", "AB17      "},   {kLeft, " A B ", "AB        "},
        {kRight, "AB17", "      AB17"},    {kRight, "1 2", "        12"},
        {kBoth, "AB17", "AB17      "},     // LEFTJUST wins
    };
    for (const Case& c : cases) {
        use_rule(c.rule);
        EXPECT_EQ(normalized(c.typed), c.expected) << "rule " << c.rule << " typed '" << c.typed << "'";
    }
}

TEST_F(RecordId, TheSameNumberTypedThreeWaysGivesOneIdUnderEveryRule) {
    for (Rule rule : {kDefault, kLeft, kRight}) {
        use_rule(rule);
        const std::string a = normalized("123"), b = normalized(" 123"), c = normalized("1 2 3");
        EXPECT_EQ(a, b) << rule;
        EXPECT_EQ(a, c) << rule;
    }
}

TEST_F(RecordId, ANormalisedIdIsNormalisedAlready) {
    for (const char* typed : {"AB 17", "12AB", "#5", "A1B2", "x-1"}) {
        const std::string once = normalized(typed);
        EXPECT_EQ(normalized(once), once) << typed;
    }
}

TEST_F(RecordId, TheResultIsShownWhereAsked) {
    reset_text_screen();
    reset_run_settings();
    char id[11] = "7         ";
    normalize_record_id(id, 10, 21);
    EXPECT_EQ(screen_text(10, 21, 10), "         7");
    // The mask keeps the low four bits, the foreground colour; the background is not compared.
    EXPECT_EQ(screen_attr(10, 21) & 0x0F, run_settings().data_colour);
}

}  // namespace
