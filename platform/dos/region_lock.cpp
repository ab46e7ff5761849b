// OFD byte-range locks for the DOS region-lock calls. F_OFD_SETLK rather
// than classic POSIX locks: those are per process and vanish when any
// descriptor of the file closes.
#include "platform/dos/region_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace dos {
namespace {

int set_lock(int fd, short type, int64_t offset, int64_t length) {
    struct flock lk = {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = offset;
    lk.l_len = length;
    lk.l_pid = 0;   // required for OFD locks
    return fcntl(fd, F_OFD_SETLK, &lk);
}

}  // namespace

int try_lock_region(int fd, int64_t offset, int64_t length) {
    if (set_lock(fd, F_WRLCK, offset, length) == 0) return 0;
    return (errno == EAGAIN || errno == EACCES) ? 1 : -1;
}

int try_share_region(int fd, int64_t offset, int64_t length) {
    if (set_lock(fd, F_RDLCK, offset, length) == 0) return 0;
    return (errno == EAGAIN || errno == EACCES) ? 1 : -1;
}

int unlock_region(int fd, int64_t offset, int64_t length) {
    return set_lock(fd, F_UNLCK, offset, length) == 0 ? 0 : -1;
}

}  // namespace dos
