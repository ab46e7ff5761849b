// The two formula compilers (error numbers, message 113 and its arguments,
// the nesting limit) and the left-to-right evaluator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dates/date_messages.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/condition_evaluation.h"
#include "tests/support/message_recorder.h"

namespace {

// Compiles formula texts with both compilers and checks the error number, the recorded message and
// the code, then evaluates compiled code against chosen line results. The fixture pads each text
// to its stored length and records messages from SetUp to TearDown, so an error lands in this
// shared list. A test that looks at several errors clears the list between them.
std::vector<ShownMessage>& g_shown = recorded_messages();

// The stored form: blank-padded to 134 characters.
std::string stored(const std::string& text) {
    std::string f = text;
    // Also cuts a longer text, so a formula already of full size passes through unchanged.
    f.resize(kFormulaSize, ' ');
    return f;
}

class Formulas : public ::testing::Test {
protected:
    void SetUp() override { start_recording_messages(); }
    void TearDown() override { stop_recording_messages(); }
    // Returns the error number, 0 for success. Without `out` the code goes to a local and is
    // dropped.
    static int task(const std::string& text, CompiledCondition* out = nullptr) {
        CompiledCondition c;
        int e = compile_task_formula(stored(text).c_str(), out ? *out : c);
        return e;
    }
    static int selection(const std::string& text, CompiledCondition* out = nullptr) {
        CompiledCondition c;
        return compile_selection_formula(stored(text).c_str(), out ? *out : c);
    }
    // Evaluates with the lines whose letters are in `true_lines` true.
    static bool value_of(const std::string& text, const char* true_lines) {
        CompiledCondition c;
        EXPECT_EQ(compile_task_formula(stored(text).c_str(), c), 0) << text;
        int16_t results[kConditionLines] = {};
        // A letter is its line's index: 'A' sets result 0 and 'Z' result 25, so the letters must
        // be capitals.
        for (const char* l = true_lines; *l; ++l) results[*l - 'A'] = 1;
        return evaluate_condition_formula(c, results);
    }
};

// The same mistake has a different number in each compiler: an unclosed group is 17 for the task
// and 12 for the selection. A word may have 20 characters; the 21st is an error of its own, ahead
// of the word being unknown.
TEST_F(Formulas, ErrorNumbersOfBothCompilers) {
    struct Case {
        const char* formula;
        int task, selection;
    } cases[] = {
        {"A AND B", 0, 0},
        {"A   AND    B", 0, 0},
        {"A & B | C", 0, 0},
        {"A AND (B OR C)", 0, 0},
        {"A AND", 0, 0},
        {"A (B)", 0, 0},
        {"", 0, 0},
        {"A&B", 3, 0},
        {"A and B", 3, 3},         // the selection passes "and" over and meets B after A
        {"AND A", 1, 1},
        {"OR A", 2, 2},
        {"a", 5, 5},
        {"(a)", 5, 5},
        {"1 OR A", 5, 5},
        {"A B", 6, 3},
        {")", 10, 7},
        {"A)", 9, 6},
        {"A OR )", 10, 7},         // unmatched and after an operator: the misplaced ')'
        {"(A OR)", 10, 7},
        {"()", 10, 7},
        {"AND(A)", 11, 8},
        {"OR(A)", 12, 9},
        {"A XOR(B)", 13, 0},
        {"&(A)", 14, 10},
        {"A(B)", 15, 10},
        {"ABCDEFGHIJKLMNOPQRSTU", 16, 11},
        {"ABCDEFGHIJKLMNOPQRST", 3, 0},
        {"(A", 17, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(task(c.formula), c.task) << c.formula;
        EXPECT_EQ(selection(c.formula), c.selection) << c.formula;
    }
}

TEST_F(Formulas, BlanksBetweenWordsDoNotMatterAndPassedOverWordsEmitNothing) {
    CompiledCondition one, many, skipped;
    ASSERT_EQ(task("A AND B", &one), 0);
    ASSERT_EQ(task("  A    AND   B ", &many), 0);
    EXPECT_EQ(std::memcmp(one.code, many.code, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(one.code), 4), std::string("\0&\1$", 4));
    ASSERT_EQ(selection("A&B", &skipped), 0);
    // Without blanks "A&B" is one unknown word, so the selection succeeds with no code at all.
    EXPECT_EQ(skipped.code[0], kCodeEnd);
}

TEST_F(Formulas, AnErrorShowsMessage113WithTheWordAndWhatFollows) {
    EXPECT_EQ(task("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), 16);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].number, kMsgFormulaError);
    // The word is reported up to its 21st character, U, where reading stopped; the ten characters
    // after it are the third argument.
    EXPECT_EQ(g_shown[0].args, (std::vector<std::string>{"16", "ABCDEFGHIJKLMNOPQRSTU", "VWXYZ01234"}));

    g_shown.clear();
    EXPECT_EQ(task("A B C"), 6);
    // The blank after B is skipped, and the rest is cut to ten characters of the padded formula: C
    // and nine blanks.
    EXPECT_EQ(g_shown.at(0).args, (std::vector<std::string>{"6", "B", "C         "}));

    g_shown.clear();
    EXPECT_EQ(task("(A AND B"), 17);   // at the end: nothing follows
    EXPECT_EQ(g_shown.at(0).args, (std::vector<std::string>{"17", "B", ""}));

    g_shown.clear();
    EXPECT_EQ(task("A AND B"), 0);
    EXPECT_TRUE(g_shown.empty());

    CompiledCondition failed;
    ASSERT_EQ(task("A OR B C", &failed), 6);
    int16_t all[kConditionLines];
    for (int16_t& r : all) r = 1;
    // With all lines true, "A OR B" alone would be true, so false shows that the part compiled
    // before the error is not used.
    EXPECT_FALSE(evaluate_condition_formula(failed, all));   // selects nothing
}

TEST_F(Formulas, GroupsNestOnlyAsDeepAsTheEvaluatorsFrames) {
    // 19 groups are the most that both compilers accept; one more is refused at compile time, with
    // 18 or 13.
    const std::string deepest = std::string(19, '(') + "A" + std::string(19, ')');
    const std::string deeper = std::string(20, '(') + "A" + std::string(20, ')');
    EXPECT_EQ(task(deepest), 0);
    EXPECT_EQ(selection(deepest), 0);
    EXPECT_EQ(task(deeper), 18);
    EXPECT_EQ(selection(deeper), 13);
    EXPECT_TRUE(value_of(deepest, "A"));
    EXPECT_FALSE(value_of(deepest, "B"));
}

TEST_F(Formulas, AWordRunningToTheLastCharacterIsRead) {
    // B stands in the last position, with no blank behind it to end the word.
    EXPECT_TRUE(value_of(std::string(kFormulaSize - 1, ' ') + "B", "B"));
    std::string formula(kFormulaSize, ' ');
    formula.replace(kFormulaSize - 7, 7, "A OR ZZ");
    // Reading ZZ one character short would give the valid line Z and no error.
    EXPECT_EQ(task(formula), 3);
}

TEST_F(Formulas, EvaluationIsLeftToRightWithoutPrecedence) {
    // (A | B) & D is (1 | 0) & 0 = 0; with the usual precedence it would be 1.
    EXPECT_FALSE(value_of("A | B & D", "A"));
    EXPECT_TRUE(value_of("A | (B & D)", "A"));
    EXPECT_FALSE(value_of("A OR B AND D", "A"));
    EXPECT_TRUE(value_of("A OR (B AND D)", "A"));
    EXPECT_TRUE(value_of("A AND", "A"));
    // A group with no operator before it replaces the value so far, so B alone decides.
    EXPECT_TRUE(value_of("A (B)", "B"));
    EXPECT_FALSE(value_of("A (B)", "A"));
    EXPECT_TRUE(value_of("A OR B", "A"));             // an unused line B is false
    EXPECT_FALSE(value_of("", "ABC"));
    EXPECT_TRUE(value_of("(A OR B) AND (C OR D)", "BC"));
    EXPECT_FALSE(value_of("(A OR B) AND (C OR D)", "AB"));
    EXPECT_TRUE(value_of("Z", "Z"));
}

TEST_F(Formulas, TheEvaluatorSurvivesCodeNoCompilerMakes) {
    CompiledCondition c;
    // The evaluator has to stop by itself at its nesting limit or at the end of the code.
    std::memset(c.code, kCodeOpen, sizeof c.code);   // no end mark, too deep
    int16_t results[kConditionLines] = {1};
    EXPECT_FALSE(evaluate_condition_formula(c, results));
    std::memset(c.code, 200, sizeof c.code);
    c.code[0] = kCodeClose;
    c.code[1] = 0;
    // The unmatched close and the unknown codes of 200 change nothing; code 0 reads line A, which
    // is true.
    EXPECT_TRUE(evaluate_condition_formula(c, results));
}

}  // namespace
