// DOS paths to Linux paths. Records and texts keep the DOS form; the
// mapping happens only when a file is opened, created or deleted.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Backslashes become slashes, a drive letter X: maps to $PELLMARK_DRIVE_X
// (dropped when unset), and each name part matches an existing entry
// whatever the case of its letters; a part that does not exist keeps the
// spelling given.
std::string to_linux_path(std::string_view dos_path);

// The Linux path of a DOS path as a command line gives it: "NUL" is
// /dev/null, a path that starts with a backslash is on the current drive,
// the rest as to_linux_path.
std::string linux_path_of(std::string_view dos_path);

// The current directory as DOS reports it: "X:\..." under a mapped drive,
// else "C:" and the whole path with backslashes.
std::string current_directory();

// The directory part of a DOS path up to its last backslash (or drive
// colon); empty for a bare name.
std::string directory_of(std::string_view dos_path);

}  // namespace dos
