// The interactive company desk that the COMPANY step opens: the company
// screen over the task list's selection (or the whole company file), with
// its contacts and their activities. Not built yet: until it is, the step
// shows message 561 and goes on.
#pragma once

#include "tasks/selection/condition_records.h"

// Runs the desk until the user leaves it. sort_path: the selection, empty
// when the list walks the company file itself; start_key: the task
// header's start key. Returns 0.
int run_company_screen(const char* sort_path, const StartKey& start_key);
