// What the log-in takes from a user entry, in one place for the
// interactive and the command-line log-in: the colours, and whether an id
// may stand in a work-file name (the sort file is named from it).
#pragma once

#include <cstddef>

#include "tasks/login/user_table.h"

// The entry's five colours into the run settings, and the clear attribute
// (background times 16).
void take_user_colours(const UserEntry& entry);

// An entry that holds a user: its id neither blank nor zero, and safe.
bool user_entry_in_use(const UserEntry& entry);

// False for an id that holds a path separator ('/', '\', ':'), "..", or a
// control character within its first n characters: such an id would move
// the user's work files out of their directory.
bool user_id_is_safe(const char* id, size_t n);
