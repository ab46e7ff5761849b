// The IMPORT step of contact and company task lists: every file that the
// import definition's name matches, read line by line into contacts (or
// companies), activities, notes and code tables, with a reject file of
// the lines not taken and the four counters. A run killed at any moment
// and run again takes each line once.
#pragma once

#include "tasks/step_type.h"

StepOutcome run_contact_import(StepCall& call);
StepOutcome run_company_import(StepCall& call);

// An import reads files, not the selection: it runs when nothing was selected too.
inline constexpr StepType kContactImportStep{
    .name = "IMPORT",
    .handler = run_contact_import,
    .nothing_selected = run_contact_import,
};
inline constexpr StepType kCompanyImportStep{
    .name = "IMPORT",
    .handler = run_company_import,
    .nothing_selected = run_company_import,
};
