// The WAIT UNTIL step: waits for a time of day given as "HH:MM", showing
// the time left; a key brings up message 18, and Esc there ends the wait.
#pragma once

#include "tasks/step_type.h"

void wait_until(const char parameter[6], bool company);

// The step: the wait for the step's parameter; Esc at message 18 interrupts it.
StepOutcome run_wait_until_step(StepCall& call);
inline constexpr StepType kWaitUntilStep{.name = "WAIT UNTIL", .handler = run_wait_until_step};

// Minutes from now until hour:minute, counting it as tomorrow when its hour
// has passed; 0 or less means the time has come.
int minutes_left(int target_hour, int target_minute, int now_hour, int now_minute, bool next_day);
