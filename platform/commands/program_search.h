// Finding the program a DOS command line names, as DOS did: the current
// directory first, then each directory of PATH, without regard to case
// and with or without a .EXE, .COM or .BAT suffix.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// The Linux path of the program, or empty when there is none. A name with
// a directory part (a backslash, slash or drive) is looked for only there.
// Anything but a batch file must be executable.
std::string find_program(std::string_view name);

// The program's name without a .EXE, .COM or .BAT suffix, upper-cased.
std::string program_base_name(std::string_view name);

// The found file is a batch file (its name ends in .BAT, any case).
bool is_batch_path(std::string_view linux_path);

}  // namespace dos
