// Every program's answer to Ctrl-C and Ctrl-Break: ask, then end in order
// or go on.
#pragma once

void handle_ctrl_c();
void install_break_handler();
