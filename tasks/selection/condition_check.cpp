// Checks on stored conditions: the lines a compiled formula names, each
// test spelt as one of the nine, each field number in its dictionary.
#include "tasks/selection/condition_check.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/edit/line_editor.h"
#include "lib/messages/message_numbers.h"
#include "tasks/selection/two_letter_tests.h"

namespace {

constexpr int kFirstActivity = 12;
constexpr int kLastActivity = 20;
constexpr int kFirstStored = 21;
// message 113's error number for a formula that names no line
constexpr int kNoLineInFormula = 19;

// Yields exactly n characters, so a zero byte shows as '?' and does not cut the message short.
std::string printable(const char* text, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        s += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    return s;
}

}  // namespace

bool formula_uses_line(const CompiledCondition& formula, int line) {
    for (uint8_t code : formula.code) {
        // The compiler leaves zeros after the end mark, and 0 is also the code of line A, so the
        // scan must stop here.
        if (code == kCodeEnd) return false;
        if (code == line) return true;
    }
    return false;
}

bool formula_is_empty(const CompiledCondition& formula) {
    for (int i = 0; i < kConditionLines; ++i)
        if (formula_uses_line(formula, i)) return false;
    return true;
}

int check_formula_lines(const CompiledCondition& formula, const ConditionLine lines[kConditionLines],
                        const FieldDictionary& dictionary, bool activity_fields, const FieldDictionary* companies,
                        const char* line_files, char* why, size_t why_size) {
    for (int i = 0; i < kConditionLines; ++i) {
        if (!formula_uses_line(formula, i)) continue;
        const ConditionLine& line = lines[i];
        const char letter = static_cast<char>('A' + i);
        const int n = line.field_number;
        const bool company_line = companies != nullptr && line_files != nullptr && line_files[i] == kLineTestsCompany;
        const FieldDictionary& d = company_line ? *companies : dictionary;
        // Activity fields are accepted without a dictionary lookup; when activity_fields is false,
        // field 15 is below 21 and refused.
        const bool activity = !company_line && activity_fields && n >= kFirstActivity && n <= kLastActivity;
        if (!activity && (n < kFirstStored || n >= d.field_count || d.field(n) == nullptr)) {
            std::snprintf(why, why_size, "condition line %c names field %d, which the %s dictionary does not have",
                          letter, n, company_line ? "company" : "record's");
            return i + 1;
        }
        if (!is_two_letter_test(line.test)) {
            std::snprintf(why, why_size, "condition line %c has the test \"%s\", which is none of PM NE GT LT GE LE EQ NF SF",
                          letter, printable(line.test, 2).c_str());
            return i + 1;
        }
    }
    return 0;
}

bool refuse_empty_formula(const char* text, size_t size, const CompiledCondition& formula) {
    // The selection compiler passes long words over, so "HELLO" compiles without error to the end
    // mark alone and is caught here. A failed compile leaves the same form, so a call after one
    // shows a second message.
    if (is_blank(text, static_cast<int>(size)) || !formula_is_empty(formula)) return false;
    std::string shown(text, strnlen(text, size));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    report_message(kMsgFormulaError, kNoLineInFormula, shown.c_str(), "");
    return true;
}
