// The desk task runner: the company task list named in the comm file and
// the lists chained to it, with the desk's own questions around resuming
// and keeping the selection, over the program's table of step types.
#pragma once

#include "tasks/step_type.h"

// The exit code when the task list named in the comm file does not exist.
constexpr int kExitDeskTaskListNotFound = 3;   // as taskrun's

// Runs the chain from the list named, over the desk's step types. Returns 0,
// the run's first failure as taskrun ends with it (kExitListBusy,
// kExitSelectionFailed, kExitStepFailed), or kExitDeskTaskListNotFound
// (said on row 22 and standard error).
int run_desk_task_list(const char* list_name, const StepTable& types);
