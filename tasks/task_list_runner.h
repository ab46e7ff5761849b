// The task-list runners: a chain of contact (P7.DAT) or company (CP7.DAT)
// task lists, each selected into the sort file and its steps dispatched.
#pragma once

#include "tasks/task_list_records.h"

void run_contact_task_list();
void run_company_task_list();

// A date-valued start key resolved before the selection: relative dates
// become dates, a blank one is asked for (Esc sets esc_flag).
void resolve_start_key_date(TaskListHeader& header);

// Makes the key set-up of kind "05" or "35" the current one.
void load_key_setup(const char* kind);
