// OFD byte locks and the change counter page of the lock file. Never on the
// SQLite file itself: closing any descriptor of it would drop SQLite's own
// POSIX locks of the process.
#include "platform/recman/record_locks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/recman/recman.h"

namespace recman::detail {
namespace {

constexpr off_t kPageBytes = 4096;
constexpr off_t kInUseByte = 8;          // shared while open, exclusive during create
constexpr off_t kRecordBytes = kPageBytes;  // record address A locks byte kRecordBytes + A

int open_lock_file(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

bool set_lock(int fd, short type, off_t start) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

std::string lock_path_for(const std::string& data_path) { return data_path + "-lock"; }

ChangeCounter::~ChangeCounter() {
    if (word_) munmap(word_, kPageBytes);
}

bool ChangeCounter::map(const std::string& lock_path) {
    int fd = open_lock_file(lock_path);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && (st.st_size >= kPageBytes || ftruncate(fd, kPageBytes) == 0);
    if (ok) {
        void* p = mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) word_ = static_cast<uint64_t*>(p);
    }
    ::close(fd);
    return word_ != nullptr;
}

uint64_t ChangeCounter::value() const {
    return word_ ? __atomic_load_n(word_, __ATOMIC_ACQUIRE) : local_;
}

void ChangeCounter::bump() {
    ++local_;
    if (word_) __atomic_add_fetch(word_, 1, __ATOMIC_ACQ_REL);
}

int BlockLocks::open(const std::string& lock_path) {
    close();
    fd_ = open_lock_file(lock_path);
    if (fd_ < 0) return kIoError;
    if (!set_lock(fd_, F_RDLCK, kInUseByte)) {
        close();
        return kFileLocked;
    }
    return kOk;
}

void BlockLocks::close() {
    if (fd_ >= 0) ::close(fd_);  // drops every lock of this description
    fd_ = -1;
}

bool BlockLocks::lock(uint32_t address) {
    return fd_ >= 0 && set_lock(fd_, F_WRLCK, kRecordBytes + static_cast<off_t>(address));
}

void BlockLocks::unlock(uint32_t address) {
    if (fd_ >= 0) set_lock(fd_, F_UNLCK, kRecordBytes + static_cast<off_t>(address));
}

ExclusiveUse::~ExclusiveUse() {
    if (fd_ >= 0) ::close(fd_);
}

int ExclusiveUse::take(const std::string& lock_path) {
    fd_ = open_lock_file(lock_path);
    if (fd_ < 0) return kCreateIoError;
    return set_lock(fd_, F_WRLCK, kInUseByte) ? kOk : kFileLocked;
}

}  // namespace recman::detail
