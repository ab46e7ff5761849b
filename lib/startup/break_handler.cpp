// Ctrl-C: message 17 asks; Y closes every file and ends the program with
// 0, any other key lets the interrupted work go on where it was.
#include "lib/startup/break_handler.h"

#include "lib/fatal/program_end.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"

void handle_ctrl_c() {
    // A second break while the question is shown takes the default action.
    set_break_handler(nullptr);
    const uint16_t key = show_message_box(kMsgStopProgramQuestion);
    const char answer = static_cast<char>(key & 0xFF);
    if (answer == 'y' || answer == 'Y') {
        close_all_files();
        free_form_block();
        end_program(0);
    }
    install_break_handler();
}

void install_break_handler() { set_break_handler(handle_ctrl_c); }
