// How the library ends the program when it must (the fatal report, a
// confirmed break): through the end the program put in place at start, so
// the program, not the library, decides how its process goes.
#pragma once

// Ends the process with the exit code; never returns.
using ProgramEnd = void (*)(int exit_code);

void set_program_end(ProgramEnd end);

// Closes nothing itself: the caller has put the files in order first. With
// no end put in place (a program that skipped its start-up) the process
// aborts, which no caller takes for success.
[[noreturn]] void end_program(int exit_code);
