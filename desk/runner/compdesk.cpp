// compdesk's start-up order and end: the program's start and services,
// the comm file, the keystroke macros, the desk task
// list, and the comm file written back.
#include "desk/runner/compdesk.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desk/comm_file.h"
#include "desk/desk_services.h"
#include "desk/runner/desk_task_runner.h"
#include "desk/macro_file.h"
#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "tasks/database_hold.h"
#include "tasks/records/run_exit.h"

bool start_desk_program(const DeskProgram& program) {
    if (!start_program(program.start)) return false;
    install_desk_report_services(program.reports);
    install_desk_alt_bars(program.alt_bars);
    return true;
}

int compdesk_main(int argc, char** argv, const DeskProgram& program) {
    RunSettings& rs = run_settings();
    if (!start_desk_program(program)) return kExitDeskNoFormBlock;

    if (int rc = read_comm_file(argc > 1 ? argv[1] : nullptr)) {
        free_form_block();
        // The screen goes with the terminal: say it where it stays.
        console_stop();
        std::fprintf(stderr, "compdesk: %s: the comm file cannot be used\n", argc > 1 ? argv[1] : "(no comm file named)");
        return rc;
    }
    // Single-user mode is this station alone, for the whole run.
    std::string why;
    if (hold_database_for_run(&why) != DatabaseHold::kHeld) {
        tell_run(why.c_str());
        write_back_comm_file();
        free_form_block();
        return kExitDatabaseInUse;
    }
    call_desk_reports_start();
    load_macro_file(kMacroFileName);
    refresh_date_time();
    const int run = run_desk_task_list(rs.task_list_name, program.steps);
    const int written = write_back_comm_file();
    free_form_block();
    if (run == kExitDeskTaskListNotFound) {
        console_stop();
        std::fprintf(stderr, "compdesk: task list %.10s was not found\n", rs.task_list_name);
    }
    return written != 0 ? written : run;
}
