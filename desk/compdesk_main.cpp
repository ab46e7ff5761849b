// compdesk's process entry and the program's assembly: the desk's step
// types in their stored order ("XXXXXXXXXX" holds a place; types this
// build does not have keep their place without a handler), the desk reports
// and letters (the company report, the quick contact report, the letters
// screen and the letter viewer), and the screens'
// alternate key bars. This file names entries of every layer.
#include <cstdlib>
#include <iterator>

#include "desk/altbar/screen_alt_bars.h"
#include "desk/letters/letters_screen.h"
#include "desk/letters/left_work_files.h"
#include "desk/letters/letter_viewer.h"
#include "desk/reports/company_desk_report.h"
#include "desk/reports/contact_quick_report.h"
#include "desk/runner/company_step.h"
#include "desk/runner/compdesk.h"
#include "desk/runner/desk_dos_step.h"
#include "desk/runner/pause_step.h"
#include "reports/company_report.h"
#include "reports/contacts_listing.h"
#include "tasks/steps/delete_steps.h"
#include "tasks/steps/update_step.h"
#include "tasks/wait_until.h"
#include "transfer/company_export_step.h"
#include "transfer/import_step.h"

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
    kCompanyImportStep,
    kWaitUntilStep,
    passive_step("XXXXXXXXXX"),
    kDeleteAllStep,
    kCompanyRemoteStep,
};
static_assert(std::size(kDeskStepTypes) == 14);

// The fatal report and a confirmed break end the process here.
[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

}  // namespace

int main(int argc, char** argv) {
    return compdesk_main(argc, argv,
                         DeskProgram{
                             .steps = step_table(kDeskStepTypes),
                             .reports = DeskReportServices{.print_company_report = print_company_report,
                                                           .print_contact_report = print_contact_report,
                                                           .run_letters_screen = run_letters_screen,
                                                           .view_letter = view_letter,
                                                           .remove_left_work_files = remove_left_letter_work_files},
                             .alt_bars = DeskAltBars{.company = company_alt_bar, .contact = contact_alt_bar},
                             .start = ProgramStart{.end = end_process},
                         });
}
