// The EXPORT and REMOTE steps of company task lists (taskrun with "/C" and
// compdesk's runner): the selected companies written to the export's file
// or sent by e-mail, with no activities; REMOTE only the companies changed
// since their last REMOTE. Exports the entries of both.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_company_export(StepCall& call);
StepOutcome run_company_remote(StepCall& call);

inline constexpr StepType kCompanyExportStep{.name = "EXPORT", .handler = run_company_export};
inline constexpr StepType kCompanyRemoteStep{.name = "REMOTE", .handler = run_company_remote};
