// The DOS step: the command text of the step's parameter record run
// through the command interpreter, with the program's files closed around it.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_dos_step(StepCall& call);

inline constexpr StepType kDosStep{"DOS", StepParams::kDos, nullptr, false, run_dos_step};
