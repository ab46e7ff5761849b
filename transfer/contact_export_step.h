// The EXPORT and REMOTE steps of contact task lists: the selected contacts
// with their companies, activities, notes and code tables written to the
// export's file or sent by e-mail; REMOTE only the contacts changed since
// their last REMOTE, whose flag it clears. Exports the entries of both.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_contact_export(StepCall& call);
StepOutcome run_contact_remote(StepCall& call);

inline constexpr char kExportActivityPrompt[] = "Export activity records if";
inline constexpr StepType kContactExportStep{
    .name = "EXPORT",
    .params = StepParams::kOutputOptional,
    .formula_prompt = kExportActivityPrompt,
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = run_contact_export,
};
inline constexpr StepType kContactRemoteStep{
    .name = "REMOTE",
    .params = StepParams::kOutputOptional,
    .formula_prompt = kExportActivityPrompt,
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = run_contact_remote,
};
