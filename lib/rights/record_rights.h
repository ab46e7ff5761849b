// Record rights: the user's entry of the database's access list, and the
// two questions every step and screen asks of a record's owner code: may
// this user see it, and may this user change it.
#pragma once

#include <cstddef>

// Loads the user's group and level from "08" + database name; 1 when the
// user may work in the database, 0 when the list refuses the user.
int check_access_list(const char* database_name, int volume_handle);

// The owner code is 4 characters at owner_offset in the record.
int can_view_record(const void* record, size_t owner_offset);
int can_change_record(const void* record, size_t owner_offset);
