// The activity filter of the output steps: no expression passes all, empty
// lines are false, notes searched across lines, reals compared as reals,
// dates as written, and the caller's activity left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/records/activity_record.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/selection/condition_compiler.h"
#include "tests/tasks/selection_fixture.h"

namespace {

using namespace selection_test;

class ActivityFilter : public Office {
protected:
    void SetUp() override {
        Office::SetUp();
        std::memset(&activity_, 0, sizeof activity_);
        std::memcpy(activity_.record_number, "         1", 10);
        std::memcpy(activity_.activity_date, "19941225", 8);
        std::memcpy(activity_.activity_code, "CAL", 3);
        std::memset(activity_.follow_up_date, ' ', 8);
        activity_.amount = 500;
        const std::string_view notes[] = {"Called about the order, met Mr", "Brown of purchasing"};
        pack_note_lines(activity_, notes, 2);
        activity_.length = kActivityMaxLength;
        bind_contact_fields(table_, contacts_, contact_, &activity_);
        std::memset(&params_, 0, sizeof params_);
    }
    void line(int index, int field, const char* test, const std::string& value) {
        ConditionLine& l = params_.conditions[index];
        l.field_number = static_cast<int16_t>(field);
        std::memcpy(l.test, test, 2);
        std::memset(l.value, 0, sizeof l.value);
        std::memcpy(l.value, value.data(), std::min<size_t>(value.size(), sizeof l.value));
    }
    int passes(const char* formula) {
        char text[kFormulaSize];
        std::memset(text, ' ', sizeof text);
        std::memcpy(text, formula, std::strlen(formula));
        CompiledCondition compiled{};
        EXPECT_EQ(compile_selection_formula(text, compiled), 0);
        return activity_passes_filter(activity_, params_, table_, compiled, contacts_);
    }

    ActivityRecord activity_;
    unsigned char contact_[kRecordBufferSize] = {};
    FieldRef table_[kDictionarySlots] = {};
    OutputStepParams params_;
};

TEST_F(ActivityFilter, NoExpressionPassesEveryActivity) {
    line(0, kActivityCode, "EQ", "XYZ");
    EXPECT_EQ(passes(""), 1);
    EXPECT_EQ(passes("A"), 0);
}

TEST_F(ActivityFilter, ALetterOfAnEmptyLineIsFalse) {
    line(0, kActivityCode, "EQ", "CAL");
    EXPECT_EQ(passes("A OR B"), 1);
    EXPECT_EQ(passes("A AND B"), 0);
}

TEST_F(ActivityFilter, EachTestOnTheActivitysFields) {
    struct Case {
        int field;
        const char* test;
        std::string value;
        int result;
    } cases[] = {
        {kNotes, "SF", "mr brown", 1},          // across two note lines, without regard to case
        {kNotes, "NF", "mr brown", 0},
        {kActivityCode, "NF", "X", 1},
        {kActivityCode, "NF", "CA", 0},
        {14, "EQ", "", 1},                      // a blank follow-up date equals a blank value
        {kAmount, "GT", number(60), 1},         // as reals: 500 > 60, though "5" < "6"
        {kAmount, "LT", number(60), 0},
        {kActivityDate, "EQ", "????1225", 0},   // compared as written, no month-and-day rule
        {kActivityDate, "GE", "19941201", 1},
        {kActivityCode, "PM", "CA", 1},
        {kActivityCode, "eq", "XYZ", 1},        // not a test: the line holds
        {kRegion, "EQ", "NE", 0},               // a contact field, as the table binds it (blank here)
    };
    for (const Case& c : cases) {
        line(0, c.field, c.test, c.value);
        EXPECT_EQ(passes("A"), c.result) << c.field << " " << c.test << " " << c.value;
    }
}

TEST_F(ActivityFilter, TheCallersActivityIsLeftAsItWas) {
    line(0, kNotes, "SF", "brown");
    ActivityRecord before;
    std::memcpy(&before, &activity_, sizeof before);
    EXPECT_EQ(passes("A"), 1);
    EXPECT_EQ(std::memcmp(&before, &activity_, sizeof before), 0);
    EXPECT_EQ(note_line(activity_, 1), "Brown of purchasing");

    // The DELETE ACT form works in place: the joined, upper-cased notes stay.
    CompiledCondition compiled{};
    char text[kFormulaSize];
    std::memset(text, ' ', sizeof text);
    text[0] = 'A';
    ASSERT_EQ(compile_selection_formula(text, compiled), 0);
    EXPECT_EQ(activity_passes_filter_in_place(activity_, params_, table_, compiled, contacts_), 1);
    // The 58 empty lines that follow became blanks too.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(activity_.notes)),
              "CALLED ABOUT THE ORDER, MET MR BROWN OF PURCHASING" + std::string(58, ' '));
}

}  // namespace
