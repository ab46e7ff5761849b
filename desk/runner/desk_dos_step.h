// The DOS step of desk task lists: the step's command through compdesk's
// form of the DOS command runner, the record manager kept running.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_desk_dos_step(StepCall& call);
inline constexpr StepType kDeskDosStep{.name = "DOS", .params = StepParams::kDos, .handler = run_desk_dos_step};
