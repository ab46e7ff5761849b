// The DOS step: the command text of the step's parameter record run
// through the command interpreter, with the program's files closed around it.
#pragma once

#include <string>

#include "tasks/step_type.h"

// The command of the call's parameter record, trailing blanks and control
// characters removed (empty: nothing to run).
std::string dos_step_command(const StepCall& call);

StepOutcome run_dos_step(StepCall& call);

inline constexpr StepType kDosStep{.name = "DOS", .params = StepParams::kDos, .handler = run_dos_step};
