// compdesk's table of step types for its company task lists: taskrun's
// company steps with the COMPANY and PAUSE steps of the desk.
#pragma once

#include "tasks/step_type.h"

StepTable desk_step_types();
