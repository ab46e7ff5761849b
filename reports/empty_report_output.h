// A REPORT step of a list whose selection chose nothing: the file that an
// uninterrupted run writes afresh is replaced by an empty one, so that an
// earlier run's report does not stand for this run's. Appending files,
// printers, the screen and e-mail are left as they are.
#pragma once

#include "tasks/step_type.h"

// The step's nothing_selected entry; always kDone (a file that cannot be
// opened says so as the report's own output would).
StepOutcome empty_report_file_output(StepCall& call);
