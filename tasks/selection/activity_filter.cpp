// The activity filter of the output steps: the step's condition lines are
// tested against one activity and combined by its formula. The line test is
// the selection's, except that a date is always compared as written.
#include "tasks/selection/activity_filter.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/edit/line_editor.h"
#include "lib/messages/messages.h"
#include "tasks/selection/condition_evaluation.h"

namespace {

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The 60 note lines read as one upper-cased text: the first 59 line ends
// become blanks.
void join_notes(ActivityRecord& activity) {
    unsigned char* notes = activity.notes;
    unsigned char* const end = notes + kNotesCapacity;
    for (int joins = 0; joins < kNoteLines - 1; ++joins) {
        auto* nul = static_cast<unsigned char*>(std::memchr(notes, 0, static_cast<size_t>(end - notes)));
        if (nul == nullptr) break;
        *nul = ' ';
    }
    for (unsigned char* c = notes; c < end && *c != 0; ++c) *c = upper(*c);
}

// Empty lines keep the result 0.
void test_lines(OutputStepParams& params, FieldRef* table, const FieldDictionary& dictionary,
                int16_t results[kConditionLines]) {
    for (int i = 0; i < kConditionLines; ++i)
        if (params.conditions[i].field_number != 0)
            results[i] = static_cast<int16_t>(test_activity_condition(params.conditions[i], dictionary, table));
}

bool no_expression(const CompiledCondition& formula) { return formula.code[0] == kCodeEnd; }

}  // namespace

int test_activity_condition(ConditionLine& line, const FieldDictionary& dictionary, FieldRef* table) {
    const int n = line.field_number;
    const FieldEntry* entry = dictionary.field(n);
    if (n <= 0 || entry == nullptr || table == nullptr || table[n].value == nullptr) return 0;
    const int sum = test_sum(line.test);
    const bool search = sum == kTestSF || sum == kTestNF;
    if (entry->type != kDate || line.value[0] != '?' || search)
        return test_condition_line(0, line, dictionary, table, nullptr, nullptr, nullptr);
    // A '?' date: all 8 characters as written, no month-and-day rule.
    unsigned char* field = table[n].value;
    if (is_blank(reinterpret_cast<const char*>(field), static_cast<int>(kDateSize))) std::memset(field, ' ', kDateSize);
    const int c = std::memcmp(field, line.value, kDateSize);
    return comparison_holds(sum, (c > 0) - (c < 0), false) ? 1 : 0;
}

int activity_passes_filter(ActivityRecord& activity, OutputStepParams& params, FieldRef* table,
                           const CompiledCondition& formula, const FieldDictionary& dictionary) {
    if (no_expression(formula)) return 1;
    std::unique_ptr<ActivityRecord> copy(new (std::nothrow) ActivityRecord);
    if (!copy) {
        report_message(kMsgNoMemory);
        return 1;
    }
    std::memcpy(copy.get(), &activity, sizeof activity);
    join_notes(activity);
    // The lines are tested on the joined notes; the caller gets its own back.
    int16_t results[kConditionLines] = {};
    test_lines(params, table, dictionary, results);
    std::memcpy(&activity, copy.get(), sizeof activity);
    return evaluate_condition_formula(formula, results) ? 1 : 0;
}

int activity_passes_filter_in_place(ActivityRecord& activity, OutputStepParams& params, FieldRef* table,
                                    const CompiledCondition& formula, const FieldDictionary& dictionary) {
    if (no_expression(formula)) return 1;
    join_notes(activity);
    int16_t results[kConditionLines] = {};
    test_lines(params, table, dictionary, results);
    return evaluate_condition_formula(formula, results) ? 1 : 0;
}
