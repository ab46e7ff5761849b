// The check that follows every log-in: a command-line user against the user
// tables, the database's settings, and its access list.
#pragma once

// Returns 0 when the user may use the database; closes MENU.SYS.
// `from_command_line`: the user came with "UI " (only then are the tables
// searched). Refusals end taskrun with exit code 4.
int check_user_and_load_settings(const char* user_code, int menu_handle, int volume_handle,
                                 bool from_command_line);
