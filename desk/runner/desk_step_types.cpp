// The desk's step types, in their stored order; "XXXXXXXXXX" holds a
// place. Types this build does not have keep their place without a
// handler (the company import takes its place when it is built).
#include "desk/runner/desk_step_types.h"

#include <iterator>

#include "desk/runner/company_step.h"
#include "desk/runner/desk_dos_step.h"
#include "desk/runner/pause_step.h"
#include "reports/company_report.h"
#include "reports/contacts_listing.h"
#include "tasks/steps/delete_steps.h"
#include "tasks/steps/update_step.h"
#include "tasks/wait_until.h"
#include "transfer/company_export_step.h"

namespace {

constexpr StepType kDeskStepTypes[] = {
    kDeskDosStep,
    kCompanyExportStep,
    kCompanyReportStep,
    kContactsListingStep,
    kCompanyUpdateStep,
    kCompanyDeleteStep,
    kCompanyStep,
    passive_step("XXXXXXXXXX"),
    kPauseStep,
    missing_step("IMPORT"),
    kWaitUntilStep,
    passive_step("XXXXXXXXXX"),
    kDeleteAllStep,
    kCompanyRemoteStep,
};
static_assert(std::size(kDeskStepTypes) == 14);

}  // namespace

StepTable desk_step_types() { return step_table(kDeskStepTypes); }
