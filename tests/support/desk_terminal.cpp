// The demo desk list's screens as a user meets them in a pane.
#include "tests/support/desk_terminal.h"

#include "tests/support/program_runner.h"

// The folder and the program path are quoted for the shell, but env and comm go in as they are,
// which lets env hold several words.
std::string desk_in_pane_command(const std::string& db, const std::string& comm, const std::string& env) {
    return "cd " + shell_quote(db) + " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=xterm-256color LC_ALL=C.UTF-8 " +
           (env.empty() ? "" : env + " ") + shell_quote(program_path("compdesk")) + " " + comm;
}

bool open_desk_in_pane(const TmuxSession& desk) {
    // Each key waits for the text of its screen, so it cannot land on the screen before.
    if (!desk.wait_for_screen("Press any key to continue")) return false;
    desk.send("Enter");
    if (!desk.wait_for_screen("Good morning.")) return false;
    desk.send("Enter");
    return desk.wait_for_screen("F7 Find Compny");
}

int close_desk_in_pane(const TmuxSession& desk) {
    desk.send("Escape");
    // Here -1 means the question never came, not an exit status.
    if (!desk.wait_for_screen("Keep the selection file")) return -1;
    desk.send("n");
    return desk.wait_for_exit();
}
