// rekey: one contact given a new record number, its activities moved with
// it. Started with the comm file's path; the screen form CHNGRF takes the
// old and the new number, F7 finds the old one through the condition
// dialog CHNG01 and its lettered list, F9 carries the change out.
#pragma once

#include "lib/settings/run_settings.h"
#include "lib/startup/program_start.h"

// Exit codes (the README lists them).
constexpr int kExitRekeyNormal = 0;
constexpr int kExitRekeyNoMemory = 1;
constexpr int kExitRekeyCommFile = 10;      // missing, short or unreadable comm file
constexpr int kExitRekeyNoDatabase = 12;    // the comm file's database is not in VOLUME.SYS
constexpr int kExitRekeyNoDataFile = 13;    // P1.DAT, P4.DAT or P3.DAT cannot be opened (264, 265, 267)
constexpr int kExitRekeyInUse = 8;          // single-user mode beside another station
constexpr int kExitRekeyNotFinished = 14;   // a move stopped at a record held elsewhere

int rekey_main(int argc, char** argv, const ProgramStart& start);
