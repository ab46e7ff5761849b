// The fatal file-error report: the one answer to a file status a caller
// does not expect. Statuses callers handle come back; any other is shown
// on rows 22 to 24, and after Esc or X (at once when there is no terminal
// and no key script, the lines then on standard error) every file is
// closed in order and the program ends with exit code 74 (through the
// end the program put in place, lib/fatal/program_end.h).
#pragma once

#include <cstdint>

// The exit code of a program the report ended (EX_IOERR): never 0, so a
// script or cron can tell.
constexpr int kFileErrorExitCode = 74;

// Returns the status when it is -1, 0, 4, 9 or 84 (clearing the recorded
// system error number); for any other status it does not return.
int16_t check_file_error(const char* operation, int handle, int16_t status);

// The activity listings' work file while it exists: the report closes and
// deletes it as it deletes the "KVII" work file. An empty path forgets it.
void set_listing_work_file(const char* dos_path, int fd);

// The file layer's report of a failed final reset: "BTRIEVE ERROR: %d" at
// row 20 and a wait for a key. Installed by check_file_error; programs
// install it at start so their own orderly end reports the same way.
void install_shutdown_error_reporter();
