// The task-list runners: a chain of contact (P7.DAT) or company (CP7.DAT)
// task lists, each selected into the sort file and its steps dispatched.
#pragma once

#include "tasks/step_type.h"
#include "tasks/task_list_records.h"

// types: the program's step types for that kind of list.
void run_contact_task_list(const StepTable& types);
void run_company_task_list(const StepTable& types);

// A date-valued start key resolved before the selection: relative dates
// become dates, a blank one is asked for (Esc sets esc_flag).
void resolve_start_key_date(TaskListHeader& header);

// Makes the key set-up of kind "05" or "35" the current one.
void load_key_setup(const char* kind);
