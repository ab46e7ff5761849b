// Calculated-field formulas: what they compute over a contact and one of
// its activities, and the errors that stop them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lib/records/record_io.h"
#include "reports/calc_formula.h"
#include "reports/field_format.h"
#include "reports/report_run.h"
#include "reports/report_fields.h"
#include "tasks/selection/sort_key.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

// Compiles formula texts against the report dictionary and checks the computed values and the
// recorded messages. SetUp defines two calculated fields, ties the field references to one contact
// and one activity, and then fills both records. value() takes a text through compile and
// evaluation over that state, so the expected numbers in the tests come from the contact's Budget
// of 2000, the activity's amount of 500 and the record count of 4. A test that changes a
// calculated field's definition has to prepare the report fields again before it evaluates.
class Formula : public ReportOffice {
protected:
    void SetUp() override {
        ReportOffice::SetUp();
        load_report_dictionary(dictionary_, contacts_);
        bind_no_values(refs_, none_);
        std::memset(&header_, ' ', sizeof header_);
        // T1 is a plain number that copies Budget, so it reads 2000. T2 is a percent field with
        // the constant 50, so another formula reads it as 0.5 and "[T2] * 10" gives 5.
        header_.calc[0].kind = 'N';
        header_.calc[1].kind = '%';
        for (CalcField& f : header_.calc) std::memset(f.formula, ' ', sizeof f.formula);
        // Formulas are blank-padded and carry no closing zero byte, so exactly four characters are
        // copied over the blanks.
        std::memcpy(header_.calc[0].formula, "[57]", 4);
        std::memcpy(header_.calc[1].formula, "50", 2);
        ASSERT_EQ(prepare_report_fields(dictionary_, refs_, values_, header_, calcs_, false), 0);
        // The references keep the addresses of contact_ and activity_. That is why they can be
        // bound before the reads below, and why later changes to either record show in the next
        // evaluation.
        bind_contact_fields(refs_, dictionary_.fields, reinterpret_cast<unsigned char*>(&contact_), &activity_);
        int p1 = 0, p4 = 0;
        ASSERT_EQ(open_file(&p1, "DEMO\\P1.DAT", kModeReadOnly), 0);
        ASSERT_EQ(read_contact(p1, "         1", contact_), 0);
        ASSERT_EQ(open_file(&p4, "DEMO\\P4.DAT", kModeReadOnly), 0);
        ASSERT_EQ(read_activity(p4, "         1", "19940310", 0, activity_), 0);   // QUO, amount 500
        // Nine days before the activity's own date of 10 March, which gives "[12] - [14]" its
        // expected 9.
        std::memcpy(activity_.follow_up_date, "19940301", 8);
        // Field 3 reads this count, so "[3] * 2" is 8.
        values_.record_count = 4;
        // Runs last, because T1 takes its value from the contact just read; a formula that names
        // T1 uses this stored value.
        evaluate_calc_fields(calcs_, dictionary_, refs_);
    }
    // The formula's value, or NaN when it does not compile.
    double value(const char* text, bool attended = false) {
        // Has the fixed size and blank padding of a stored formula. A text longer than the field
        // is cut, and no zero byte follows it.
        char formula[kFormulaTextSize];
        std::memset(formula, ' ', sizeof formula);
        std::memcpy(formula, text, std::min(std::strlen(text), sizeof formula));
        CompiledFormula compiled;
        // NaN marks a failed compile because 0 is a legitimate result, for instance of a division
        // by zero.
        if (compile_formula(formula, compiled, dictionary_, attended) != 0) return std::nan("");
        return evaluate_formula(compiled, dictionary_, refs_);
    }

    ReportDictionary dictionary_;
    FieldRef refs_[kReportFieldSlots] = {};
    unsigned char none_[kNoValueSize] = {};
    SystemValues values_;
    ReportDefinition header_{};
    CalcState calcs_[kCalcFields];
    ContactRecord contact_{};
    ActivityRecord activity_{};
};

// No operator binds tighter than another: 2 + 3 * 4 is worked as (2 + 3) * 4 = 20, not 14. Only
// parentheses change the order.
TEST_F(Formula, WorksLeftToRightWithGroupsOnly) {
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"2 + 3 * 4", 20},
        {"[16] / 0", 0},                     // dividing by zero gives 0
        {"[16] / ([3] - [3])", 500},         // a zero group leaves the value as it was
        {"( [16] + 1 )", 501},
        {"([16]) 5", 500},                   // a constant after ')' is dropped
        {"[16] - [T1]", 500 - 2000},
        {"[T2] * 10", 5},                    // a percent field reads as a hundredth
        {"[3] * 2", 8},
        {"[12] - [14]", 9},                  // dates: days apart in one year
        {"[57] + [28]", 2000 + 4101},        // a text field counts as its leading number
        {"1+2+3+4+5+6+7+8+9", 45},
        {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", 31},
        {"((((((((( 1 )))))))))", 1},        // nine groups: the evaluator holds them
    };
    // NaN equals nothing, so a formula that unexpectedly fails to compile fails here as well.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(value(c.formula), c.value) << c.formula;
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(Formula, ACalculatedFieldSeesItsOwnPreviousValue) {
    std::memcpy(header_.calc[2].formula, "[T3] + 1", 8);
    header_.calc[2].kind = 'N';
    // SetUp prepared the fields while the third formula was still blank, so the new definition
    // takes effect only after this call. Two evaluations then count 0, 1, 2.
    ASSERT_EQ(prepare_report_fields(dictionary_, refs_, values_, header_, calcs_, false), 0);
    evaluate_calc_fields(calcs_, dictionary_, refs_);
    evaluate_calc_fields(calcs_, dictionary_, refs_);
    EXPECT_DOUBLE_EQ(calcs_[2].value, 2);
}

// The page number counts on past the 16-bit range of stored integers.
TEST_F(Formula, ThePageNumberPrintsOnPastPage32767) {
    auto run = std::make_unique<ReportRun>();
    load_report_dictionary(run->own.dictionary, contacts_);
    bind_no_values(run->own.refs, run->own.none);
    ASSERT_EQ(prepare_report_fields(run->own.dictionary, run->own.refs, run->values, header_, run->calcs, false), 0);
    // A number field's code holds the field number in byte 1, the width in byte 4 and the decimals
    // in byte 5: here five columns and no decimals.
    const unsigned char op[8] = {kOpNumberField, kFieldPageNumber, 0, 0, 5, 0, 0, 0};
    char out[kFieldTextSize];
    // 32767 and 32768 lie on either side of the signed 16-bit limit. 1000000 has seven digits and
    // must print whole although the column is five wide.
    for (const int page : {7, 32767, 32768, 1000000}) {
        run->values.page_number = page;
        format_report_field(*run, op, out);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%5d", page);
        EXPECT_STREQ(out, expected);
    }
}

TEST_F(Formula, ErrorsStopTheCompileWithTheirMessage) {
    const struct {
        const char* formula;
        int message;
        int argument;            // -1: none
    } cases[] = {
        {"[3", kMsgFormulaBracketOpen, -1},
        {"[ 3]", kMsgFormulaBracketOpen, -1},
        {"[3] [3]", kMsgFormulaOutOfPlace, 1},
        {"+ 2", kMsgFormulaOutOfPlace, 2},
        {"2 + ()", kMsgFormulaOutOfPlace, 4},
        {"[3] (2)", kMsgFormulaOutOfPlace, 5},
        {"(((((((((( 1 ))))))))))", kMsgFormulaOutOfPlace, kFormulaTooDeep},
        {"3]", kMsgFormulaNoBracket, -1},
        {"[T0]", kMsgFormulaBadField, -1},
        {"[2]", kMsgFormulaBadField, -1},
        {"[11]", kMsgFormulaBadField, -1},
        {"[60]", kMsgFormulaBadField, -1},   // the field count names nothing
        {"[3x]", kMsgFormulaBadField, -1},
        {"2)", kMsgFormulaNoGroup, -1},
        {"123456789012345678901", kMsgFormulaLongToken, -1},
    };
    for (const auto& c : cases) {
        // The recorder keeps adding messages, so each case starts from an empty list.
        g_shown.clear();
        EXPECT_TRUE(std::isnan(value(c.formula))) << c.formula;
        // Exactly one message is allowed per formula. This is an ASSERT because the lines below
        // index the first entry.
        ASSERT_EQ(shown_numbers(), std::vector<int>{c.message}) << c.formula;
        if (c.argument >= 0) {
            ASSERT_EQ(g_shown[0].args.size(), 1u) << c.formula;
            EXPECT_EQ(g_shown[0].args[0], std::to_string(c.argument)) << c.formula;
        }
    }
    g_shown.clear();
    EXPECT_TRUE(std::isnan(value("(2")));    // a group left open stops it too, silently
    EXPECT_TRUE(g_shown.empty());
}

// The warning does not stop the compile: the zip code "04101" still counts as 4101 with or without
// it.
TEST_F(Formula, ATextFieldIsWarnedOfOnlyWhenAttended) {
    EXPECT_DOUBLE_EQ(value("[28]", true), 4101);
    EXPECT_EQ(shown_numbers(), std::vector<int>{kMsgFormulaNotNumeric});
    g_shown.clear();
    EXPECT_DOUBLE_EQ(value("[28]", false), 4101);
    EXPECT_TRUE(g_shown.empty());
}

}  // namespace
}  // namespace report_test
