// The small batch runner: runs the .BAT files the system writes, which
// hold only "@echo off", "cls", a drive change, "cd", "copy", "del" and
// program lines with arguments. Each program line runs as a process with
// its arguments, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/commands/run_outcome.h"

namespace dos {

// The lines of a DOS text file: a CR before LF is dropped and the text
// ends at a Ctrl-Z.
std::vector<std::string> dos_text_lines(std::string_view bytes);

// Runs the batch file at a Linux path. A program that cannot be found or
// started is reported ("Bad command or file name") and the next line runs,
// as on DOS; the outcome then carries the first such failure. Otherwise
// the exit code is the last program's. A program line that names another
// batch file hands over to it (the rest of this one is not run), as DOS did.
RunOutcome run_batch_file(const std::string& linux_path, const std::vector<std::string>* environment = nullptr);

// One line of a batch file, as the runner does it.
RunOutcome run_batch_line(std::string_view line, const std::vector<std::string>* environment, bool* handed_over);

}  // namespace dos
