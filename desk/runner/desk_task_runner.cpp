// The desk task runner: taskrun's company runner in compdesk's form (the
// resume question, the prior task, the restart record and the sort file
// kept after R, the question whether to keep the sort file, the ask flag
// and the desk's start-key range) over the program's step types.
#include "desk/runner/desk_task_runner.h"

#include <cstdio>

#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/records/run_exit.h"
#include "tasks/task_list_runner.h"

namespace {

ChainForm desk_chain_form() {
    return ChainForm{
        .asks_to_resume = true,
        .keeps_state_on_run_again = true,
        .shows_prior_task = true,
        .asks_to_keep_sort_file = true,
        .asks = true,
        .range = StartRange::kDesk,
        .open_text = "open p7.dat",
        .reopen_text = "open cp7.dat",
    };
}

}  // namespace

int run_desk_task_list(const char* list_name, const StepTable& types) {
    // As taskrun's: the first failure of the run (a list busy, a selection
    // refused, a step that failed), or 0.
    if (run_company_task_list(list_name, types, desk_chain_form()) == ChainEnd::kRan) return run_exit_code();
    const RunSettings& rs = run_settings();
    char text[64];
    std::snprintf(text, sizeof text, "Task list %.10s was not found", list_name);
    clear_area(22, 1, 23, 78);
    write_text_at(22, 2, rs.error_colour, text, 0);
    return kExitDeskTaskListNotFound;
}
