// The COMPANY step of desk task lists: opens the interactive desk over the
// list's selection, with the contact key set-up current while it runs.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_company_step(StepCall& call);
inline constexpr StepType kCompanyStep{.name = "COMPANY", .handler = run_company_step};
