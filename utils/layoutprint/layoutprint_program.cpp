// layoutprint's start-up, its file-name prompt and its end.
#include "utils/layoutprint/layoutprint_program.h"

#include <cstring>

#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/textwin/field_windows.h"
#include "platform/console/console.h"
#include "platform/keyboard/key_codes.h"
#include "utils/layoutprint/layout_printout.h"

namespace {

// Sizes the buffer and the edit field, and also places the error message to the right of that
// field.
constexpr int kNameWidth = 40;

}  // namespace

int layoutprint_main(const ProgramStart& start) {
    RunSettings& rs = run_settings();
    // Nothing has been opened yet at this point, so this return has nothing to close.
    if (!start_program(start)) return kExitLayoutNoMemory;
    clear_screen();
    // The output settings start from zero on each run; the destination must be set after the
    // clearing or it would be wiped.
    std::memset(&rs.output, 0, sizeof rs.output);
    rs.output.destination = '1';
    check_file_error("finit", 0, init_file_table(1));
    int control = 0, help = 0;
    check_file_error("kopen control", control, open_file(&control, "CONTROL.SYS", kModeReadOnly));
    check_file_error("kopen help", help, open_file(&help, "HELP.SYS", kModeReadOnly));
    int rc = kExitLayoutPrinted;
    // Only a name that is empty or does not open brings the prompt back. Esc or one file handed to
    // the printout leaves the loop, and both ways out share the closing calls below.
    for (;;) {
        clear_screen();
        write_text_at(0, 0, rs.prompt_colour, "File Name: ", 0);
        char name[kNameWidth + 1];
        std::memset(name, ' ', kNameWidth);
        name[kNameWidth] = '\0';
        const uint16_t key = edit_field(name, 0, 11, kNameWidth, 'A', nullptr, 1);
        if (key == keys::kEsc) break;
        trim_right(name);
        // An untouched field is all blanks and has just been trimmed to an empty string, which is
        // refused without trying to open it.
        int dictionary = 0;
        // A file the program has open already is not a new opening.
        if (name[0] != '\0' && open_file(&dictionary, name, kModeReadOnly) == 0) {
            if (print_file_layout(dictionary) != 0) rc = kExitLayoutOutputFailed;
            close_file(dictionary);
            break;
        }
        // Column 51, just past the field that starts at 11. The key wait keeps the message up,
        // because the next pass clears the screen.
        write_text_at(0, 11 + kNameWidth, rs.error_colour, " File not found", 0);
        get_key();
    }
    close_file(control);
    close_file(help);
    close_all_and_reset();
    free_form_block();
    return rc;
}
