// The DOS internal commands that the system issues or that users put in
// DOS steps, and their Linux counterparts: one table (CLS, DEL, ERASE,
// COPY, REN, TYPE, DIR, CD and drive changes such as "D:"). They run in
// this process with their DOS path arguments mapped; never through a shell.
#pragma once

#include "platform/commands/dos_command_line.h"
#include "platform/commands/run_outcome.h"

namespace dos {

// The line is one of the table's commands (its first word, any case; "CD\"
// and "CD.." count as CD with an argument).
bool is_internal_command(const CommandLine& line);

// Runs it. Output, and the DOS texts such as "File not found", go to
// standard output or the line's ">" target. processor_only is set; the
// exit code is 0, or 1 when the command failed.
RunOutcome run_internal_command(const CommandLine& line);

// Clears the terminal when the program shows one; headless, nothing.
void clear_terminal();

}  // namespace dos
