// Evaluating a compiled formula over the 26 line results, and testing one
// condition line against the fields of the record in hand (or of the
// contact's company, or of an activity).
#pragma once

#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/activity_record.h"
#include "tasks/records/condition_records.h"

// The outcome of a test over cmp (field against value) or found.
bool comparison_holds(int sum, int cmp, bool found);

// Left to right, no precedence between AND and OR, groups on 20 frames.
// Bytes that are not code are passed over; a formula that would open more
// than 19 groups, or that has no end mark, is false past that point.
bool evaluate_condition_formula(const CompiledCondition& formula, const int16_t results[kConditionLines]);
// The same, asking for each line's result only where it can change the
// outcome; the answer is the one the results of every line would give.
using LineTest = bool (*)(void* context, int line);
bool evaluate_condition_formula(const CompiledCondition& formula, LineTest line_holds, void* context);

// 1 when line `index` holds, else 0. The line's value is prepared in
// place (trimmed, upper-cased for SF and NF, blank values filled); blank
// fields of the record are filled with blanks. With line files and a
// company dictionary and table, a line whose file is '2' tests the company.
// The table is the 200-entry FieldRef table bound to the record; entry 17
// (the notes) must point at an ActivityRecord's notes.
int test_condition_line(int index, ConditionLine& line, const FieldDictionary& dictionary, FieldRef* table,
                        const FieldDictionary* company_dictionary, FieldRef* company_table, const char* line_files);

// Joins the activity's 60 note lines into one upper-cased text in place,
// then sets the result of every line on an activity field (12 to 20).
void test_activity_lines(int16_t results[kConditionLines], ActivityRecord& activity,
                         ConditionLine lines[kConditionLines], const FieldDictionary& dictionary, FieldRef* table);
