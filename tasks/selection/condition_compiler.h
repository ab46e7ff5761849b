// The two formula compilers: a task list's selection formula and an output
// step's activity formula, each turned into a CompiledCondition. On an
// error they show message 113 (error number, word, next characters of the
// formula) and return the number; the compiled form then holds only the
// end mark, so it selects nothing.
#pragma once

#include "tasks/records/condition_records.h"

// Errors 1 to 17 as the language defines them, and 18: groups nested
// deeper than the evaluator's 19.
int compile_task_formula(const char* formula, CompiledCondition& out);
// Errors 1 to 12 as defined (longer words are passed over), 5: an operand
// outside A to Z, and 13: groups nested deeper than 19.
int compile_selection_formula(const char* formula, CompiledCondition& out);

// The number of open groups a formula may hold.
constexpr int kMaxOpenGroups = kFormulaFrames - 1;
