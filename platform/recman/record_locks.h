// The lock file beside each data file: record locks as open-file-description
// byte locks (one description per position block, so they die with their
// process), an "in use" mark that create respects, and a shared change
// counter that tells every station's read-ahead when the file changed.
#pragma once

#include <cstdint>
#include <string>

namespace recman::detail {

std::string lock_path_for(const std::string& data_path);

// After a create: the lock file, when this process owns it, takes the mode
// and group of the data file just made.
void match_lock_file_to_data(const std::string& data_path);

// The change counter, mapped once per file and process. Beside it the page
// keeps the file's record count as some station last counted it, with the
// counter's value and the data file's identity (device, inode, size and
// time of its last change) then: a count every station may use while
// neither has moved since, so that opening a large file does not count it.
class ChangeCounter {
public:
    ChangeCounter() = default;
    ~ChangeCounter();
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;
    bool map(const std::string& lock_path);
    uint64_t value() const;
    void bump();
    // The count made while the counter stood at `version` and the data file
    // was `identity`, if one was kept.
    bool counted(uint64_t version, uint64_t identity, uint32_t& count) const;
    void keep_count(uint64_t version, uint64_t identity, uint32_t count);
private:
    uint64_t* word_ = nullptr;
    bool writable_ = false;   // a reader-only user maps the page to read it
    uint64_t local_ = 0;   // stands in when the page cannot be mapped
    uint64_t local_count_[2] = {};
};

// The data file as it stands on disk, as one number (0 when it cannot be
// looked at): another number means another or a changed file.
uint64_t file_identity(const std::string& path);

// The locks of one position block.
class BlockLocks {
public:
    BlockLocks() = default;
    ~BlockLocks() { close(); }
    BlockLocks(const BlockLocks&) = delete;
    BlockLocks& operator=(const BlockLocks&) = delete;
    // 0, or 85 while a create holds the file, or 2 when the lock file fails.
    int open(const std::string& lock_path);
    void close();
    // False when another position block (any process) holds the record.
    bool lock(uint32_t address);
    void unlock(uint32_t address);
private:
    int fd_ = -1;
};

// A station whose write met another's transaction says so on the lock file
// while it waits (a shared lock of one byte): a group, which holds the file
// for many writes, lets such a station in before it takes the file again,
// so that a desk's save never waits behind group after group.
class WaitingWriters {
public:
    WaitingWriters() = default;
    ~WaitingWriters() { close(); }
    WaitingWriters(const WaitingWriters&) = delete;
    WaitingWriters& operator=(const WaitingWriters&) = delete;
    void open(const std::string& lock_path);
    void close();
    void announce();   // this station waits
    void withdraw();
    // Waits while another station says it waits, up to `longest_ms`.
    void let_others_first(int longest_ms) const;
private:
    int fd_ = -1;
    bool announced_ = false;
};

// Held by create while it replaces a file: nobody may have it open.
class ExclusiveUse {
public:
    ~ExclusiveUse();
    // 0, or 85 when some position block has the file open.
    int take(const std::string& lock_path);
private:
    int fd_ = -1;
};

}  // namespace recman::detail
