// taskrun's process entry and the program's assembly: its two tables of
// step types, put together here from the entries each subsystem exports
// beside its steps' code (this file names entries of every layer, so it
// stands outside the layering, as every program's *_main.cpp does).
// Types that this build does not have keep their place without a handler.
#include <iterator>

#include "reports/company_report.h"
#include "reports/contact_report.h"
#include "reports/contacts_listing.h"
#include "letters/auto_letter_step.h"
#include "letters/fax_letter_step.h"
#include "letters/letter_step.h"
#include "tasks/steps/activity_step.h"
#include "tasks/steps/delete_activities_step.h"
#include "tasks/steps/delete_steps.h"
#include "tasks/steps/dos_step.h"
#include "tasks/steps/update_step.h"
#include "tasks/taskrun.h"
#include "tasks/wait_until.h"
#include "transfer/company_export_step.h"
#include "transfer/contact_export_step.h"

namespace {

// In the order of the contact step types.
constexpr StepType kContactStepTypes[] = {
    kDosStep,
    kContactExportStep,
    kContactReportStep,
    kLetterStep,
    kContactUpdateStep,
    kContactDeleteStep,
    passive_step("CONTACT"),
    kActivityStep,
    passive_step("PAUSE"),
    missing_step("IMPORT"),
    kWaitUntilStep,
    kAutoLetterStep,
    kDeleteActivitiesStep,
    kFaxLetterStep,
    kContactRemoteStep,
};

// In the order of the company step types; "XXXXXXXXXX" holds a place.
constexpr StepType kCompanyStepTypes[] = {
    kDosStep,
    kCompanyExportStep,
    kCompanyReportStep,
    kContactsListingStep,
    kCompanyUpdateStep,
    kCompanyDeleteStep,
    passive_step("XXXXXXXXXX"),
    passive_step("XXXXXXXXXX"),
    passive_step("PAUSE"),
    missing_step("IMPORT"),
    kWaitUntilStep,
    passive_step("XXXXXXXXXX"),
    kDeleteAllStep,
    kCompanyRemoteStep,
};

static_assert(std::size(kContactStepTypes) == 15);
static_assert(std::size(kCompanyStepTypes) == 14);

}  // namespace

int main(int argc, char** argv) {
    return taskrun_main(argc, argv, TaskrunStepTables{step_table(kContactStepTypes), step_table(kCompanyStepTypes)});
}
