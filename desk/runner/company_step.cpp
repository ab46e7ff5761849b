// The COMPANY step: message 561, the contact key set-up while the desk
// runs, the company key set-up again after it.
#include "desk/runner/company_step.h"

#include "desk/screens/company_screen.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/task_list_runner.h"

StepOutcome run_company_step(StepCall& call) {
    RunSettings& rs = run_settings();
    clear_area(10, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgRunningDesk);
    load_key_setup(kContactKeySetupKind);
    run_company_screen(call.context->sort_path, call.context->header->start_key);
    load_key_setup(kCompanyKeySetupKind);
    clear_area(4, 1, 20, 78);
    // The desk's own Esc reaches the runner as every step's does.
    return rs.esc_flag ? StepOutcome::kInterrupted : StepOutcome::kDone;
}
