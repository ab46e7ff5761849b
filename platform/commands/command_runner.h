// The command processor and the one way a DOS command is run: internal
// commands through their table, batch files through the batch runner (by
// a quoted path, or a whole command that is one path; never the shell), the
// record manager's loader "btrieve" as a program (reloading the engine when
// it succeeds), and every other command as `$COMSPEC -c "command"`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/commands/run_outcome.h"

namespace dos {

// $COMSPEC when it is set and not empty, else /bin/sh.
std::string command_processor();

// Runs the command and waits for it. An empty command runs the processor
// alone, as an interactive shell. The caller hands the terminal over.
// Whatever could not be started comes back as a status other than kRan
// with its reason; it is never passed over.
RunOutcome run_command(std::string_view command, const std::vector<std::string>* environment = nullptr);

}  // namespace dos
