// The AUTO LTR step with the built-in formatter: each selected contact is
// printed the letter its next-letter code names and moved on to that
// letter's successor, with an "ALS" activity. Exports the step type entry.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_auto_letter_print(StepCall& call);

// With an outside word processor (kinds '1' to '5') the step says it is
// not in this build: those merges and their follow-up come later.
inline constexpr StepType kAutoLetterStep{
    .name = "AUTO LTR",
    .params = StepParams::kOutputRequired,
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = run_auto_letter_print,
};
