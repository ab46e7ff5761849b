// The contact REPORT: one stored report printed over a task list's
// selected contacts (or selected activity rows) with their activities that
// pass the step's activity conditions, once per copy, ending with the
// report's totals. Exports the REPORT entry of contact task lists.
#pragma once

#include "reports/empty_report_output.h"
#include "reports/report_run.h"
#include "tasks/records/condition_records.h"
#include "tasks/step_type.h"

// Prints the report whose code is the step's parameter over the run's
// selection, with the step's output choice. kDone when it printed;
// kFailed when it could not start or its output failed; kInterrupted when
// the user stopped it (the restart record's resume key then names the
// contact it stopped at, where a resumed run starts again).
StepOutcome run_contact_report(StepCall& call);

// The contact's activities in the parameter record's order ('A' oldest
// first, 'D' newest first, 'L' only the newest) that pass its conditions,
// each handed to `print` on the run's activity; 1 when `print` stopped.
int print_contact_activities(ReportRun& run, int p4, OutputStepParams& params, const CompiledCondition& formula,
                             int (*print)(ReportRun& run));

inline constexpr StepType kContactReportStep{
    .name = "REPORT",
    .params = StepParams::kOutputRequired,
    .formula_prompt = "Print activity records if",
    .handler = run_contact_report,
    .nothing_selected = empty_report_file_output,
};
