// The run-time criteria record: read over its defaults, stored when it
// differs from them and deleted again when it holds only defaults, and
// the expression check with each of its messages and the compiler behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/reports/report_criteria.h"
#include "lib/files/file_table.h"
#include "tests/lib/forms_fixture.h"

namespace {

// Each test builds a small office and opens its P6.DAT, so the first read finds no criteria for
// WEEKLY. The record test passes one buffer through store and read and judges by the return codes.
// The expression tests fill a blank-padded field, run the check under scripted keys and pick the
// messages off the recorded screens. The texts below are what those tests compare with, after the
// word, letter or character is filled in, so a wording changed here must change there too.
const char* kCriteriaOffice = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
messages:
  0: "Press a key:"
  76: "%s is not allowed in the expression"
  77: "Condition %c has no field"
  78: "The character %c is not allowed in the expression"
  79: "The parentheses of the expression do not match"
  113: "Formula error %d at \"%s\" in: %.10s"
)yaml";

class ReportCriteriaTest : public ScreenFixture {
protected:
    void SetUp() override {
        build(kCriteriaOffice);
        ASSERT_EQ(open_file(&p6_, "P6.DAT", kModeNormal), 0);
    }
    // P6.DAT is closed before the base fixture tears down what build() set up.
    void TearDown() override {
        close_file(p6_);
        ScreenFixture::TearDown();
    }
    // The messages shown on row 22 while `check` runs.
    template <typename Check>
    std::vector<std::string> messages_of(Check check) {
        // Screens recorded earlier in the same test would otherwise be counted as messages of this
        // check.
        seen_screens().clear();
        EXPECT_TRUE(keyboard_use_script("Break \"x\" Break \"x\" Break \"x\" Break \"x\" Break \"x\""));
        check();
        std::vector<std::string> shown;
        for (const auto& rows : seen_screens()) {
            std::string row = rows[22];
            // Trailing blanks go here and leading ones in the next step. Row 22 must hold some
            // text on every recorded screen: on a blank row find_first_not_of gives npos and
            // substr throws.
            row.erase(row.find_last_not_of(' ') + 1);
            shown.push_back(row.substr(row.find_first_not_of(' ')));
        }
        return shown;
    }
    static void set_expression(ReportCriteria& c, const char* text) {
        // The field is padded with blanks and gets no terminating zero, so an empty text leaves it
        // all blank. The text must not be longer than the field.
        std::memset(c.expression, ' ', sizeof c.expression);
        std::memcpy(c.expression, text, std::strlen(text));
    }
    int p6_ = 0;
};

TEST_F(ReportCriteriaTest, StoredWhenItDiffersAndDeletedAgainAtTheDefaults) {
    ReportCriteria c{};
    // Not found is still a usable result: the key and the defaults are filled in, and the same
    // buffer can be edited and stored.
    EXPECT_EQ(read_report_criteria(p6_, "WEEKLY", c), recman::kKeyNotFound);
    EXPECT_EQ(std::string(c.key, 9), "RWEEKLY02");
    EXPECT_EQ(c.activity_order, 'A');
    EXPECT_EQ(c.copies, 1);
    EXPECT_TRUE(criteria_at_defaults(c));

    // Copies alone do not make a record worth keeping.
    c.copies = 3;
    // Storing returns 0 even though no record results, as the next read shows.
    ASSERT_EQ(store_report_criteria(p6_, c), 0);
    ReportCriteria back{};
    EXPECT_EQ(read_report_criteria(p6_, "WEEKLY", back), recman::kKeyNotFound);

    c.activity_order = 'D';
    c.output_device = 'S';
    set_expression(c, "A");
    c.conditions[0].field_number = 12;
    std::memcpy(c.conditions[0].test, "GE", 2);
    ASSERT_EQ(store_report_criteria(p6_, c), 0);
    ASSERT_EQ(read_report_criteria(p6_, "WEEKLY", back), 0);
    EXPECT_EQ(back.length, kReportCriteriaSize);
    // The whole record is compared, so the length checked above must stand in c as well.
    EXPECT_EQ(std::memcmp(&back, &c, sizeof c), 0);

    // Back to the defaults: the order and device cleared, the expression
    // blanked; the conditions may stay behind in the buffer.
    back.activity_order = 'A';
    back.output_device = ' ';
    set_expression(back, "");
    EXPECT_TRUE(criteria_at_defaults(back));
    // This buffer still carries 3 copies and field 12 in its first condition, yet it counts as
    // defaults and the stored record goes.
    ASSERT_EQ(store_report_criteria(p6_, back), 0);
    ReportCriteria gone{};
    EXPECT_EQ(read_report_criteria(p6_, "WEEKLY", gone), recman::kKeyNotFound);
}

TEST_F(ReportCriteriaTest, EachFaultOfTheExpressionIsShown) {
    struct Case {
        const char* expression;
        std::vector<std::string> shown;
    };
    // "A) & (B" has as many closing as opening parentheses, so their order matters too. In "A7 |
    // B" the 7 is reported but stays in the word, which gives a second message; a 7 alone gives
    // just one.
    const Case cases[] = {
        {"A & (B OR C)", {}},
        {"A AND B | C", {}},
        {"(A & B", {"The parentheses of the expression do not match"}},
        {"A) & (B", {"The parentheses of the expression do not match"}},
        {"A XOR B", {"XOR is not allowed in the expression"}},
        {"A & 7", {"The character 7 is not allowed in the expression"}},
        {"A & D", {"Condition D has no field"}},
        {"AB & (C", {"AB is not allowed in the expression", "The parentheses of the expression do not match"}},
        {"A7 | B", {"The character 7 is not allowed in the expression", "A7 is not allowed in the expression"}},
    };
    ReportCriteria c{};
    preset_report_criteria(c, "WEEKLY");
    // Conditions A, B and C get fields 12, 13 and 14; D stays without one for the "A & D" case.
    for (int i = 0; i < 3; ++i) c.conditions[i].field_number = static_cast<int16_t>(12 + i);
    for (const Case& k : cases) {
        set_expression(c, k.expression);
        // -1 can't pass for a count if the check never runs.
        int faults = -1;
        EXPECT_EQ(messages_of([&] { faults = check_criteria_expression(c.expression, c.conditions); }), k.shown)
            << k.expression;
        EXPECT_EQ(faults, static_cast<int>(k.shown.size())) << k.expression;
    }
}

TEST_F(ReportCriteriaTest, AnExpressionTheCompilerRefusesIsNotAccepted) {
    ReportCriteria c{};
    preset_report_criteria(c, "WEEKLY");
    c.conditions[0].field_number = 12;
    c.conditions[1].field_number = 13;
    set_expression(c, "A & B");
    EXPECT_TRUE(criteria_expression_accepted(c));
    // Every word passes the check, but two conditions with no operator
    // between them do not compile.
    set_expression(c, "A B");
    std::vector<std::string> shown;
    bool accepted = true;
    shown = messages_of([&] { accepted = criteria_expression_accepted(c); });
    EXPECT_FALSE(accepted);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Formula error", 0), 0u) << shown[0];
}

}  // namespace
