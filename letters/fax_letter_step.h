// The FAX LETTER step with the built-in formatter: the letter printed for
// each selected contact that has a fax number into a fax document of its
// own with the fax printer's strings, handed to the fax program by the fax
// batch, and deleted. Exports the step type entry.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_fax_letter_print(StepCall& call);

// The built-in formatter takes no parameter record. With an outside word
// processor (kinds '1' to '5') the step says it is not in this build.
inline constexpr StepType kFaxLetterStep{
    .name = "FAX LETTER",
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = run_fax_letter_print,
};
