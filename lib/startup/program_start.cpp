// The one start-up sequence of the programs; what a program does after it
// (its command line, comm file, tables) is the program's own.
#include "lib/startup/program_start.h"

#include "lib/fatal/file_error.h"
#include "lib/output/printer_translation.h"
#include "lib/screen/screen_output.h"
#include "lib/startup/break_handler.h"
#include "lib/textwin/field_windows.h"
#include "platform/console/console.h"

bool start_program(const ProgramStart& start) {
    RunSettings& rs = run_settings();
    set_program_end(start.end);
    if (start.allocate != nullptr) {
        rs.form_block = start.allocate();
        if (rs.form_block == nullptr) return false;
    }
    rs.display_segment = display_segment_from_equipment();
    console_start();
    install_shutdown_error_reporter();
    install_text_windows();
    install_break_handler();
    load_printer_translation();
    return true;
}
