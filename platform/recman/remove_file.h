// Deleting a record-manager file: the database and its journal files. The
// lock file stays, as other stations may hold it open.
#pragma once

#include <string>

namespace recman {

// 0 when the file is gone (or was not there), else the system error number.
int remove_file(const std::string& linux_path);

}  // namespace recman
