// The stored and compiled forms of the condition language: the selection
// record of a task list, its 28-byte condition lines, the two-letter tests
// told apart by their letter sum, the start-key test codes, the start key
// of a task-list header, and the compiled formula.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kConditionLines = 26;
constexpr size_t kFormulaSize = 134;
constexpr size_t kConditionValueSize = 24;
constexpr size_t kStartValueSize = 41;

// The two-letter tests, by the sum of their character codes.
enum ComparisonTest : int {
    kTestGE = 140,
    kTestLE = 145,
    kTestNE = 147,
    kTestNF = 148,
    kTestEQ = 150,
    kTestSF = 153,
    kTestGT = 155,
    kTestPM = 157,
    kTestLT = 160,
};

// The start-key codes of the same tests; above 8 every key passes.
enum StartTest : uint8_t {
    kStartPM = 0,
    kStartNE = 1,
    kStartLT = 2,
    kStartGT = 3,
    kStartLE = 4,
    kStartGE = 5,
    kStartEQ = 6,
    kStartNF = 7,
    kStartSF = 8,
};

// Line-file characters of a contact selection.
constexpr char kLineTestsContact = '1';
constexpr char kLineTestsCompany = '2';

#pragma pack(push, 1)
struct ConditionLine {
    int16_t field_number;            // 0: line not in use
    char test[2];                    // a ComparisonTest's letters
    unsigned char value[kConditionValueSize];   // text, an 8-byte double, "YYYYMMDD" or "HHMM"
};
static_assert(sizeof(ConditionLine) == 28);
static_assert(offsetof(ConditionLine, test) == 2);
static_assert(offsetof(ConditionLine, value) == 4);

// P7.DAT / CP7.DAT: task-list name and "01".
struct TaskSelection {
    uint16_t length;
    char key[12];
    char formula[kFormulaSize];      // blank: no formula
    ConditionLine lines[kConditionLines];
    char line_files[kConditionLines];
    unsigned char unused_902[6];
};
static_assert(sizeof(TaskSelection) == 908);
static_assert(offsetof(TaskSelection, key) == 2);
static_assert(offsetof(TaskSelection, formula) == 14);
static_assert(offsetof(TaskSelection, lines) == 148);
static_assert(offsetof(TaskSelection, line_files) == 876);
static_assert(offsetof(TaskSelection, unused_902) == 902);

// The start key of a task-list header (offsets 93 to 135 of the header).
struct StartKey {
    uint8_t start_test;              // StartTest
    char key_number;                 // key path as a digit '0'..'9'
    char start_value[kStartValueSize];   // ended by a zero byte
};
static_assert(sizeof(StartKey) == 43);
static_assert(offsetof(StartKey, key_number) == 1);
static_assert(offsetof(StartKey, start_value) == 2);
#pragma pack(pop)

// The compiled formula: operands 0..25 (lines A..Z), '&' AND, '|' OR,
// '+' a group opens, '-' it closes, '$' the end.
constexpr size_t kCompiledSize = kFormulaSize + 1;
constexpr int kFormulaFrames = 20;   // the formula and 19 open groups
struct CompiledCondition {
    uint8_t code[kCompiledSize];
};
constexpr uint8_t kCodeAnd = '&';
constexpr uint8_t kCodeOr = '|';
constexpr uint8_t kCodeOpen = '+';
constexpr uint8_t kCodeClose = '-';
constexpr uint8_t kCodeEnd = '$';

// The letter sum of a line's test.
inline int test_sum(const char test[2]) {
    return static_cast<unsigned char>(test[0]) + static_cast<unsigned char>(test[1]);
}
