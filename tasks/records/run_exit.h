// taskrun's exit codes, and what a run that went wrong ends with: the
// first failure noted while it ran (a failure never ends with 0).
#pragma once

constexpr int kExitNormal = 0;
constexpr int kExitNoFormBlock = 1;       // no memory for the form block
constexpr int kExitLogInRefused = 2;      // interactive log-in, database pick, Esc at the task-list prompt
constexpr int kExitListNotFound = 3;      // the task list named is not in the task file
constexpr int kExitSettingsRefused = 4;   // the log-in check, the database record or the access list
constexpr int kExitSelectionFailed = 5;   // a list's selection was refused: its steps did not run
constexpr int kExitListBusy = 6;          // the list runs on another station, or the user runs another list
constexpr int kExitStepFailed = 7;        // a step could not run
constexpr int kExitDatabaseInUse = 8;     // single-user mode beside another station, or the reverse
constexpr int kExitNoKeyboard = 66;       // a key was needed and none was to be had (the keyboard's)
// The file-error report ends the program with its own code (lib/fatal: 74).

// Notes a failure of the run; the first one noted is the exit code.
void note_run_failure(int exit_code);
// The exit code the run ends with: kExitNormal, or the first failure.
int run_exit_code();

// A message the run ends or leaves a list with: shown in the message box
// and written to standard error (after the terminal is given back, at a
// terminal), where an unattended run's log keeps it.
void tell_run(const char* text);
