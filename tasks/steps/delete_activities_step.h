// The DELETE ACT step: removes from every selected contact the activities
// that pass the step's activity conditions, then refreshes the contact's
// activity summary and next follow-up.
#pragma once

#include "lib/dictionary/field_dictionary.h"
#include "tasks/records/condition_records.h"
#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

// kDone when the walk ended, kInterrupted when the user stopped it,
// kFailed when memory was short. The dispatcher reads the parameter
// record, compiles its formula, asks its dates, and passes the step over
// when the list is sorted on an activity field.
StepOutcome delete_selected_activities(StepCall& call);

inline constexpr StepType kDeleteActivitiesStep{
    .name = "DELETE ACT",
    .params = StepParams::kOutputRequired,
    .formula_prompt = "Delete activity records if",
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = delete_selected_activities,
};
