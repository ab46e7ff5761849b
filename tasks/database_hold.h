// The database held for the whole of a program's run: exclusively by a
// program in single-user mode (this station alone), shared by every
// program in multi-user mode, so that neither kind starts beside the
// other. The hold is an OFD lock in the data directory's STATIONS.RUN: it
// outlives the closing of the record manager's files around a DOS command
// and vanishes with the process, however it ends.
#pragma once

#include <string>

enum class DatabaseHold {
    kHeld,
    kInUse,             // single-user mode, and another station uses the database
    kHeldAlone,         // multi-user mode, and a single-user station holds it
    kFailed,            // single-user mode, and the lock file cannot be made or opened
};

// Takes the hold for the database, data directory and mode of the run
// settings; *why gets the message of a refusal.
DatabaseHold hold_database_for_run(std::string* why);
// Lets go (the end of the process does the same).
void release_database_hold();
