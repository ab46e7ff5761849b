// What running a command, a program or a batch line came to: whether it
// could be started at all, and the exit code when it was. Shared by the
// command runner, the batch runner and the internal-command table.
#pragma once

#include <string>

namespace dos {

// Statuses (integers, so callers test them like every other status).
constexpr int kRan = 0;                // started and ended; see exit_code
constexpr int kNoCommandProcessor = 1; // $COMSPEC (or /bin/sh) is missing or not executable
constexpr int kProgramNotFound = 2;    // a program or batch file named is nowhere to be found
constexpr int kCannotStart = 3;        // fork, exec or a redirection failed

struct RunOutcome {
    int status = kRan;
    int exit_code = 0;            // of the program that ran (128 + signal when killed)
    bool processor_only = false;  // only the processor (or an internal command) ended
    std::string reason;           // what did not start and why, for the message
    int system_error = 0;         // errno of a start that failed, when there was one
};

inline RunOutcome not_started(int status, std::string reason, int system_error = 0) {
    RunOutcome o;
    o.status = status;
    o.exit_code = -1;
    o.reason = std::move(reason);
    o.system_error = system_error;
    return o;
}

}  // namespace dos
