// The directory search of DOS (find first / find next) over a DOS path's
// directory, and opening a file for reading only: the import finds its
// input files by a pattern and reads them without ever writing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The names of the plain files in the DOS directory (empty: the current
// one) whose names match the DOS pattern ('*' any run, '?' one character,
// case ignored), sorted by name without regard to case.
std::vector<std::string> find_files(std::string_view dos_directory, std::string_view pattern);

// Whether a name matches a DOS pattern, case ignored.
bool name_matches(std::string_view name, std::string_view pattern);

// Opens an existing plain file for reading; -1 with the system's error
// number in *error (a directory or device is refused).
int open_file_for_reading(const std::string& dos_path, int* error);

}  // namespace dos
