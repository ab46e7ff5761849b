// The desk task runner: the company task list named in the comm file and
// the lists chained to it, with the desk's own questions around resuming
// and keeping the selection, and the desk's table of step types.
#pragma once

// The exit code when the task list named in the comm file does not exist.
constexpr int kExitDeskTaskListNotFound = 3;   // as taskrun's

// Runs the chain from the task-list name of the run settings. Returns 0,
// the run's first failure as taskrun ends with it (kExitListBusy,
// kExitSelectionFailed, kExitStepFailed), or kExitDeskTaskListNotFound
// (said on row 22 and standard error).
int run_desk_task_list();
