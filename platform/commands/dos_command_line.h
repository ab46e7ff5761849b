// Reading a DOS command line: its words, its redirections ("<x", ">x",
// ">>x", NUL). Nothing here runs anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/path_mapping.h"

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

}  // namespace dos
