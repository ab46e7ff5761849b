// Run locks: the lock file opened (made with the neighbour's mode and
// group when missing), the name's byte held by an OFD write lock (or a
// read lock, shared). The byte
// is a 62-bit hash of the name: two names share one by chance only.
#include "platform/dos/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos/path_mapping.h"
#include "platform/dos/region_lock.h"

namespace dos {

namespace {

int64_t byte_of(const std::string& name) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<int64_t>(h >> 2);
}

}  // namespace

int take_run_lock(const std::string& dos_path, const std::string& like_dos_path, const std::string& name, int* fd,
                  RunLockKind kind) {
    *fd = -1;
    const std::string path = to_linux_path(dos_path);
    struct stat like{};
    const bool has_like = !like_dos_path.empty() && stat(to_linux_path(like_dos_path).c_str(), &like) == 0;
    const mode_t mode = has_like ? (like.st_mode & 0666) : 0666;
    int f = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (f >= 0) {
        if (has_like) {
            // The umask must not narrow it, and the group is the data's.
            (void)fchown(f, static_cast<uid_t>(-1), like.st_gid);
            (void)fchmod(f, mode);
        }
    } else {
        f = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (f < 0 && errno == EACCES && kind == RunLockKind::kShared) f = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) return kRunLockFailed;
    }
    const int st = kind == RunLockKind::kShared ? try_share_region(f, byte_of(name), 1)
                                                : try_lock_region(f, byte_of(name), 1);
    if (st != 0) {
        const int why = errno;
        close(f);
        errno = why;
        return st == 1 ? kRunLockBusy : kRunLockFailed;
    }
    *fd = f;
    return kRunLockHeld;
}

void release_run_lock(int fd) {
    if (fd >= 0) close(fd);
}

}  // namespace dos
