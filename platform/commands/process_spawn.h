// Starting one program as a child process and waiting for it: its argument
// list (never a shell), its redirections, and the difference between "did
// not start" and "ran and failed", which a plain fork/exec would blur.
#pragma once

#include <string>
#include <vector>

#include "platform/commands/dos_command_line.h"
#include "platform/commands/run_outcome.h"

namespace dos {

struct ProcessRequest {
    std::string program;                 // Linux path of the file to execute
    std::vector<std::string> argv;       // argv[0] first
    std::string input_path;              // Linux paths; empty: inherited
    std::string output_path;
    bool append_output = false;
    const std::vector<std::string>* environment = nullptr;  // nullptr: inherited
};

// Runs the program and waits. While it runs, the caller ignores Ctrl-C and
// Ctrl-\ (the child gets them), as DOS's caller slept through its child.
// kRan with the exit code, or kCannotStart with the reason.
RunOutcome spawn_and_wait(const ProcessRequest& request);

// Runs the found program with a command line's words as its arguments and
// the line's redirections (DOS paths, NUL included).
RunOutcome spawn_command_line(const std::string& program, const CommandLine& line,
                              const std::vector<std::string>* environment);

}  // namespace dos
