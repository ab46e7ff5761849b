// Reading a DOS command line: its words, its redirections ("<x", ">x",
// ">>x", NUL), and the Linux path of a DOS path argument with the current
// drive filled in. Nothing here runs anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct CommandLine {
    std::vector<std::string> words;  // the command or program, then its arguments
    std::string input;               // "<" target as written; empty: inherited
    std::string output;              // ">" or ">>" target as written; empty: inherited
    bool append_output = false;
};

// Splits at blanks and tabs; a double-quoted run is one word without its
// quotes. A redirection target may follow its sign with or without a blank.
CommandLine split_command_line(std::string_view text);

// A DOS switch such as "/P" or "/W" (a slash and one or two letters).
bool is_switch(std::string_view word);

// The Linux path of a DOS path: "NUL" is /dev/null, a path that starts
// with a backslash is on the current drive, the rest as to_linux_path.
std::string linux_path_of(std::string_view dos_path);

}  // namespace dos
