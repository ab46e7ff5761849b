// OFD byte locks and the change counter page of the lock file. Never on the
// SQLite file itself: closing any descriptor of it would drop SQLite's own
// POSIX locks of the process.
#include "platform/recman/record_locks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/recman/recman.h"

namespace recman::detail {
namespace {

constexpr off_t kPageBytes = 4096;
constexpr off_t kInUseByte = 8;          // shared while open, exclusive during create
constexpr off_t kWaitingByte = 9;        // shared by each station waiting to write
constexpr off_t kRecordBytes = kPageBytes;  // record address A locks byte kRecordBytes + A

constexpr char kLockSuffix[] = "-lock";

std::string data_path_of(const std::string& lock_path) {
    return lock_path.substr(0, lock_path.size() - (sizeof kLockSuffix - 1));
}

// Gives a lock file this process owns the mode and group of its data file.
void take_data_file_mode(int fd, const struct stat& data) {
    struct stat own {};
    if (fstat(fd, &own) != 0 || own.st_uid != geteuid()) return;
    if (own.st_gid != data.st_gid && fchown(fd, static_cast<uid_t>(-1), data.st_gid) != 0) {
        // not a member of that group: the mode still lets the owner's group in
    }
    if ((own.st_mode & 07777) != (data.st_mode & 0666)) fchmod(fd, data.st_mode & 0666);
}

// The lock file of a data file, made when missing with the data file's
// mode and group, so that every user who may write the data may lock it.
// It is made under a name of its own and linked into place, so that no
// other station ever opens it before its mode is set; an existing one is
// opened read-write whoever made it.
int open_lock_file(const std::string& path) {
    const int existing = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (existing >= 0) return existing;
    // A user who may only read the data may only read its lock file: enough
    // to share the file, not to lock records or to mark a change.
    if (errno == EACCES) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (errno != ENOENT) return -1;
    struct stat data {};
    if (::stat(data_path_of(path).c_str(), &data) != 0) {
        // No data file yet (a create): the owner's umask decides.
        return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    const std::string temp = path + ".new-" + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    take_data_file_mode(fd, data);
    if (ftruncate(fd, kPageBytes) != 0) {
        // the page is made by the first station that maps it
    }
    const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) return fd;
    ::close(fd);   // another station made it first
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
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

std::string lock_path_for(const std::string& data_path) { return data_path + kLockSuffix; }

void match_lock_file_to_data(const std::string& data_path) {
    struct stat data {};
    if (::stat(data_path.c_str(), &data) != 0) return;
    const int fd = ::open(lock_path_for(data_path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    take_data_file_mode(fd, data);
    ::close(fd);
}

ChangeCounter::~ChangeCounter() {
    if (word_) munmap(word_, kPageBytes);
}

bool ChangeCounter::map(const std::string& lock_path) {
    int fd = open_lock_file(lock_path);
    if (fd < 0) return false;
    struct stat st {};
    const bool writable = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    bool ok = fstat(fd, &st) == 0 && (st.st_size >= kPageBytes || (writable && ftruncate(fd, kPageBytes) == 0));
    if (ok) {
        void* p = mmap(nullptr, kPageBytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) word_ = static_cast<uint64_t*>(p);
        writable_ = writable;
    }
    ::close(fd);
    return word_ != nullptr;
}

uint64_t ChangeCounter::value() const {
    return word_ ? __atomic_load_n(word_, __ATOMIC_ACQUIRE) : local_;
}

void ChangeCounter::bump() {
    ++local_;
    if (word_ && writable_) __atomic_add_fetch(word_, 1, __ATOMIC_ACQ_REL);
}

// The count and the low half of its counter value share one word, so no
// station reads one without the other; the identity has a word of its own
// (a reader that sees it change under a count finds the pair wrong, never
// a wrong pair right, since a count is kept only for the counter's value).
namespace {
uint64_t count_word(uint64_t version, uint32_t count) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(version) + 1u) << 32) | count;
}
}  // namespace

bool ChangeCounter::counted(uint64_t version, uint64_t identity, uint32_t& count) const {
    if (identity == 0) return false;
    const uint64_t w = word_ ? __atomic_load_n(word_ + 1, __ATOMIC_ACQUIRE) : local_count_[0];
    const uint64_t id = word_ ? __atomic_load_n(word_ + 2, __ATOMIC_ACQUIRE) : local_count_[1];
    if ((w >> 32) != (count_word(version, 0) >> 32) || id != identity) return false;
    count = static_cast<uint32_t>(w);
    return true;
}

void ChangeCounter::keep_count(uint64_t version, uint64_t identity, uint32_t count) {
    if (identity == 0) return;
    if (word_ && writable_) {
        __atomic_store_n(word_ + 1, uint64_t{0}, __ATOMIC_RELEASE);
        __atomic_store_n(word_ + 2, identity, __ATOMIC_RELEASE);
        __atomic_store_n(word_ + 1, count_word(version, count), __ATOMIC_RELEASE);
    } else {
        local_count_[0] = count_word(version, count);
        local_count_[1] = identity;
    }
}

uint64_t file_identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint64_t part : {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_mtim.tv_sec),
                          static_cast<uint64_t>(st.st_mtim.tv_nsec)}) {
        h ^= part + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h | 1;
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

void WaitingWriters::open(const std::string& lock_path) {
    close();
    fd_ = open_lock_file(lock_path);
}

void WaitingWriters::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    announced_ = false;
}

void WaitingWriters::announce() {
    if (fd_ >= 0 && !announced_) announced_ = set_lock(fd_, F_RDLCK, kWaitingByte);
}

void WaitingWriters::withdraw() {
    if (!announced_) return;
    set_lock(fd_, F_UNLCK, kWaitingByte);
    announced_ = false;
}

void WaitingWriters::let_others_first(int longest_ms) const {
    if (fd_ < 0) return;
    for (int waited = 0; waited < longest_ms; ++waited) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kWaitingByte;
        fl.l_len = 1;
        if (fcntl(fd_, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return;
        const struct timespec pause = {0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
}

ExclusiveUse::~ExclusiveUse() {
    if (fd_ >= 0) ::close(fd_);
}

int ExclusiveUse::take(const std::string& lock_path) {
    fd_ = open_lock_file(lock_path);
    if (fd_ < 0) return kCreateIoError;
    // A lock file this user may only read: the file is not the user's to make.
    if ((fcntl(fd_, F_GETFL) & O_ACCMODE) != O_RDWR) {
        errno = EACCES;
        return kAccessDenied;
    }
    return set_lock(fd_, F_WRLCK, kInUseByte) ? kOk : kFileLocked;
}

}  // namespace recman::detail
