// Loading a database's settings into the run settings: the system
// parameters, the database record and the key set-ups, in that order.
// The user check before and the access-list test after belong to the log-in.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"

// The run settings' share of a database record: registered company name,
// the three directories (trailing blanks removed), company file in use,
// option flags, follow-up rule, formal salutations and the two option letters.
void apply_database_record(RunSettings& settings, const DatabaseRecord& record);

// Reads a key set-up ("05" or "35") of the database into `setup`, which is
// zero-filled first and stays so when the record is missing (status 4).
int16_t read_key_setup(int volume_handle, std::string_view kind, std::string_view database_name, KeySetup& setup);

// Reads PARM.SYS "*******" into a zero-filled record; a missing record
// leaves it zero-filled (status 4).
int16_t read_system_parameters(int parm_handle, SystemParameters& parameters);

// Loads the settings of the database named in the run settings:
//   1. system parameters from PARM.SYS of the current directory (opened
//      and closed here): DOS commands allowed unless offset 38 is 'N';
//   2. the database record "01" + name; when it cannot be read the load
//      fails with that status (4 when the database has no record);
//   3-4. apply_database_record;
//   5. the current key set-up "05", and the second "35" when the company
//      file is in use; missing ones stay zero-filled.
// Returns 0 when loaded. The caller then makes the access-list test.
// Statuses other than found and not found go through `check` with the
// operation texts "open parm.sys", "read parm.sys", "read" and "read VOL".
int16_t load_database_settings(RunSettings& settings, int volume_handle, FileErrorCheck check = nullptr);
