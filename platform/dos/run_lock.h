// Locks a program holds on names for as long as it runs: OFD locks on one
// byte each of a small lock file, the byte chosen by the name, released
// when the holder ends in any way (exit, kill) and kept while it runs
// other programs. The file is made when missing, with the mode and group
// of a file beside it so that every Linux user who may change that file
// may take the locks, and it stays for the next holder.
#pragma once

#include <string>

namespace dos {

constexpr int kRunLockHeld = 0;
constexpr int kRunLockBusy = 1;      // another process holds it
constexpr int kRunLockFailed = -1;   // the lock file cannot be made or opened (errno says why)

// Exclusive: one holder of the name. Shared: any number of shared holders,
// while no one holds it exclusively.
enum class RunLockKind { kExclusive, kShared };

// Takes the lock on `name` in the lock file at the DOS path; *fd holds it
// until release_run_lock. like_dos_path: the file whose mode and group a
// new lock file takes (empty: 0666 less the umask). A user who may only
// read the lock file may still share a name.
int take_run_lock(const std::string& dos_path, const std::string& like_dos_path, const std::string& name, int* fd,
                  RunLockKind kind = RunLockKind::kExclusive);
void release_run_lock(int fd);

}  // namespace dos
