// Work files that hold anything private are made new, never reused: an
// exclusive create with mode 0600, so an existing file (or a planted link)
// is refused rather than truncated.
#pragma once

#include <string>

namespace dos {

// Opens a new file at the DOS path for writing. Returns the descriptor,
// -2 when the name exists already, -1 on any other failure.
int create_private_file(const std::string& dos_path);

// The running process's id: work-file numbers start from it, as they
// started from the DOS process id.
unsigned process_id();

}  // namespace dos
