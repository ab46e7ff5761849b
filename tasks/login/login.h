// The interactive log-in against user table 0 of MENU.SYS and the pick of
// a database from the "01" records of VOLUME.SYS, asked when taskrun's
// command line gives no "UI " or no "DB " word.
#pragma once

#include "lib/messages/message_numbers.h"

// 0 when the user is logged in (or MENU.SYS holds no user table at all:
// the user code then stays empty and the run is user "NNN"), 1 when
// refused: three unknown ids, three wrong passwords, or Esc.
int login_interactive(int menu_handle, int volume_handle);

// 0 when a database was picked, the access list lets the user in and its
// record was read (its name, title and directories are then in the run
// settings); 1 otherwise.
int pick_database(int menu_handle, int volume_handle);

// Reads the database record of the run settings' database name and takes
// its title, directories and options into the run settings; a record that
// cannot be read leaves them empty. 0 when read.
int load_database_record(int volume_handle);
