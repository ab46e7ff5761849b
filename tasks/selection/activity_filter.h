// Whether one activity passes an output step's activity conditions: the
// step's 26 lines tested on the activity's fields 12 to 20 and combined by
// its compiled activity formula. Used by the contact REPORT and DELETE ACT steps.
#pragma once

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/activity_record.h"
#include "tasks/records/condition_records.h"
#include "tasks/records/task_list_records.h"

// 1 when the activity passes (is printed, deleted), else 0. A formula that
// is only the end mark passes every activity. The activity is tested with
// its notes joined and upper-cased, then restored for the caller. The
// lines' values are prepared in place, as every condition test does.
int activity_passes_filter(ActivityRecord& activity, OutputStepParams& params, FieldRef* table,
                           const CompiledCondition& formula, const FieldDictionary& dictionary);

// The DELETE ACT form: works on the activity in place (the joined,
// upper-cased notes stay) and needs no memory.
int activity_passes_filter_in_place(ActivityRecord& activity, OutputStepParams& params, FieldRef* table,
                                    const CompiledCondition& formula, const FieldDictionary& dictionary);

// 1 when the line holds for the activity the table is bound to. A date
// value is compared as written (a leading '?' is not a month-and-day test);
// a line on a field the table does not bind is false.
int test_activity_condition(ConditionLine& line, const FieldDictionary& dictionary, FieldRef* table);
