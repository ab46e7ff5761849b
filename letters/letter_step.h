// The LETTER step with the built-in formatter: one stored letter printed
// for every selected contact, as many copies as the step asks, to the
// output the step names. Exports the step type entry.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_letter_print(StepCall& call);

// With an outside word processor (kinds '1' to '5') the step says it is
// not in this build: those merges come later.
inline constexpr StepType kLetterStep{
    .name = "LETTER",
    .params = StepParams::kOutputRequired,
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = run_letter_print,
};
