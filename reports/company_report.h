// The company REPORT: a stored company report (CP5.DAT, CP6.DAT) printed
// over a company task list's selected companies, once per copy, with the
// company address block and the report's totals. Exports the REPORT entry
// of company task lists, for taskrun's and compdesk's tables alike.
#pragma once

#include "reports/empty_report_output.h"
#include "tasks/step_type.h"

// kDone when the report printed; kFailed when it could not start or its
// output failed; kInterrupted when it was stopped (the resume key then
// names the company it stopped at).
StepOutcome run_company_report(StepCall& call);

inline constexpr StepType kCompanyReportStep{
    .name = "REPORT",
    .params = StepParams::kOutputRequired,
    .formula_prompt = "Print activity records if",
    .handler = run_company_report,
    .nothing_selected = empty_report_file_output,
};
