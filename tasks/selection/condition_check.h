// What makes stored conditions unusable before anything is selected or
// deleted by them: a formula whose text is not blank but holds no line, a
// line that the formula uses with a test that is none of the nine, or with
// a field number that names no field of its dictionary, and a selection
// record cut short. Each is refused with a message that says which.
#pragma once

#include <cstddef>

#include "lib/dictionary/field_dictionary.h"
#include "tasks/records/condition_records.h"

// Whether the compiled formula uses line i (0 to 25).
bool formula_uses_line(const CompiledCondition& formula, int line);
// A compiled formula with no line in it.
bool formula_is_empty(const CompiledCondition& formula);

// The lines the formula uses, checked; 0 when every one can be tested,
// else the line number (1 for A) with the reason in why. Contact lines on
// fields 12 to 20 test the activity; with line files, a line whose file is
// '2' names a field of the company dictionary (when one is given).
int check_formula_lines(const CompiledCondition& formula, const ConditionLine lines[kConditionLines],
                        const FieldDictionary& dictionary, bool activity_fields, const FieldDictionary* companies,
                        const char* line_files, char* why, size_t why_size);

// A formula text that is not blank compiled to nothing: message 113 (the
// compiler's own error numbers end at 18; 19 stands for "no line"), true.
bool refuse_empty_formula(const char* text, size_t size, const CompiledCondition& formula);
