// The DELETE ACT step: removes from every selected contact the activities
// that pass the step's activity conditions, then refreshes the contact's
// activity summary and next follow-up.
#pragma once

#include "lib/dictionary/field_dictionary.h"
#include "tasks/selection/condition_records.h"
#include "tasks/task_list_records.h"

// 0 when the walk ended (esc_flag 1 when the user stopped it), 27 when
// memory was short. The dispatcher passes the step over when the list is
// sorted on an activity field.
int delete_selected_activities(const char* sort_path, const CompiledCondition& formula, OutputStepParams& params,
                               const FieldDictionary& dictionary, TaskRestart& restart, const TaskListHeader& header);
