// compdesk in a tmux pane, on a database built for a test: the command that
// starts it on a comm file, and the way through the demo's desk list to
// the company screen and out again.
#pragma once

#include <string>

#include "tests/support/tmux_session.h"

// Runs compdesk on the comm file in the database's folder, with no key
// script or screen dump, on an xterm; env adds NAME=value words.
std::string desk_in_pane_command(const std::string& db, const std::string& comm, const std::string& env = "");

// Through the selection's question and the morning's pause to the empty
// company screen; false (the pane as it stands for the message) when one
// of them did not come.
bool open_desk_in_pane(const TmuxSession& desk);
// From the empty company screen: Esc, No to keeping the selection file;
// the desk's exit status.
int close_desk_in_pane(const TmuxSession& desk);
