// The step dispatcher: carries out a task list's steps from the step number
// of the restart record, each looked up by its type name in the run's
// table of step types (tasks/step_type.h), with its parameter record read
// and handed to it typed; turns each step's outcome into the run's result
// and esc_flag, and keeps the restart record on disk so that a run that is
// cut off resumes at the step it stopped in.
#pragma once

#include <cstdint>

#include "tasks/step_type.h"

constexpr int kStopList = 83;      // 'S'
constexpr int kResumeLater = 82;   // 'R'

// Runs the steps of context.types from the restart record's step number;
// returns 0 (go on with the chain), kResumeLater or kStopList.
int run_task_steps(TaskRunContext& context);
// The same for a contact or a company list (context.side set here).
int run_contact_task_steps(TaskRunContext& context);
int run_company_task_steps(TaskRunContext& context);

// A list whose selection chose nothing: each step that has a
// nothing_selected entry gets it (the parameter record read as for its
// handler; a missing record passes the step over). No restart record is
// written.
void run_nothing_selected_steps(TaskRunContext& context);

// Whether a sort field is an activity field (12 to 20): one entry per activity.
bool is_activity_sorted(const TaskListHeader& header);

// The entry of the table whose name equals the step's 10 characters
// exactly (the stored name is blank-padded; case matters); nullptr for
// none.
const StepType* find_step_type(const TaskStep& step, const StepTable& table);

// Reads the parameter record of the call's step (the list name and the
// step number plus 9) into buffer; the status after the fatal report, 0
// when read. For the handlers that read their own record.
int16_t read_step_parameters(const StepCall& call, void* buffer, uint16_t size);
