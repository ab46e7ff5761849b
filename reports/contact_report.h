// The contact REPORT: one stored report printed over a task list's
// selected contacts (or selected activity rows) with their activities that
// pass the step's activity conditions, once per copy, ending with the
// report's totals. The entry the REPORT step of contact lists calls.
#pragma once

#include "lib/dictionary/field_dictionary.h"
#include "tasks/selection/condition_records.h"
#include "tasks/task_list_records.h"

constexpr int kReportNotPrinted = 27;

// Prints the report whose code is the step's parameter. sort_path empty:
// the walk goes over P1.DAT by the header's start key. companies: the
// company dictionary when the database uses the company file. Returns 0
// when the report printed, 27 when it did not start or was stopped (then
// esc_flag is set, and a stop while printing leaves the walk's key in the
// restart record's resume key).
int run_contact_report(const char* sort_path, const CompiledCondition& formula, const TaskStep& step,
                       OutputStepParams& params, const FieldDictionary& contacts, const FieldDictionary* companies,
                       bool attended, TaskRestart& restart, const TaskListHeader& header, bool activity_sorted);
