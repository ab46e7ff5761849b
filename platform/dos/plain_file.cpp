// Block files read and written at offsets with pread/pwrite, and DOS text
// mode reads, on the mapped Linux path.
#include "platform/dos/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/path_mapping.h"

namespace dos {

// Gives descriptor access to block files and reads whole files into strings. A block file is
// opened by one of the three openers, its descriptor goes to the read, write, truncate and length
// calls, and close_block_file ends it. Each block read or write names its own offset, so it does
// not depend on the file position. read_text_file and read_binary_file share read_file_bytes,
// which opens, checks, reads and closes within one call.
int open_block_file(const std::string& dos_path, bool* created, std::string* reason) {
    const std::string path = to_linux_path(dos_path);
    if (created) *created = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Exclusive, so a file that appears meanwhile is opened, never replaced.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 && created) *created = true;
        // Something took the name between the two opens. A dangling link also gives EEXIST, and
        // this open then fails instead of creating the link's target.
        if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0 && reason) *reason = std::strerror(errno);
    return fd;
}

int open_block_file_like(const std::string& dos_path, const std::string& like_dos_path, std::string* reason) {
    bool created = false;
    const int fd = open_block_file(dos_path, &created, reason);
    struct stat model {};
    // A file that was already there keeps its own mode and group.
    if (fd < 0 || !created || ::stat(to_linux_path(like_dos_path).c_str(), &model) != 0) return fd;
    if (::fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) {
        // not in that group: the file keeps the creator's group
    }
    // fchmod is not narrowed by the umask, and the mask drops execute and set-id bits: a model of
    // 0755 gives 0644.
    if (::fchmod(fd, model.st_mode & 0666) != 0) {
        // the file stays 0600: private rather than open
    }
    return fd;
}

int open_existing_block_file(const std::string& dos_path, int* error) {
    const int fd = ::open(to_linux_path(dos_path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && error) *error = errno;
    return fd;
}

long read_block(int fd, long offset, void* buffer, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, n - done, offset + static_cast<long>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        // End of file gives a short count, not an error: 100 bytes asked at offset 0 of a 60-byte
        // file return 60.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long write_block(int fd, long offset, const void* buffer, size_t n, bool flush) {
    size_t done = 0;
    while (done < n) {
        const ssize_t put =
            ::pwrite(fd, static_cast<const char*>(buffer) + done, n - done, offset + static_cast<long>(done));
        if (put < 0 && errno == EINTR) continue;
        // Counting zero as failure keeps a write that makes no progress from looping for ever.
        if (put <= 0) return -1;
        done += static_cast<size_t>(put);
    }
    if (flush && ::fsync(fd) != 0) return -1;
    return static_cast<long>(done);
}

bool truncate_block_file(int fd, long length) { return ::ftruncate(fd, length) == 0; }

long block_file_length(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void close_block_file(int fd) {
    if (fd >= 0) ::close(fd);
}

namespace {

// A regular file's bytes, up to max_bytes; with `text_end` the reading
// stops at a Ctrl-Z.
TextFileRead read_file_bytes(const std::string& dos_path, std::string* raw, size_t max_bytes, bool text_end) {
    const std::string path = to_linux_path(dos_path);
    // Non-blocking: opening a pipe that no one writes would wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? TextFileRead::kMissing : TextFileRead::kFailed;
    struct stat st {};
    // The check is made on the open descriptor, so it describes the very file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TextFileRead::kNotAFile;
    }
    raw->clear();
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may overwrite errno, which the caller needs to learn the reason.
            const int why = errno;
            ::close(fd);
            errno = why;
            return TextFileRead::kFailed;
        }
        if (got == 0) break;
        raw->append(buffer, static_cast<size_t>(got));
        if (text_end && raw->find('\x1A') != std::string::npos) break;
        // Tested after each chunk, so at most 8192 bytes beyond the limit are held before the
        // refusal.
        if (raw->size() > max_bytes) {
            ::close(fd);
            return TextFileRead::kTooLarge;
        }
    }
    ::close(fd);
    return TextFileRead::kRead;
}

}  // namespace

TextFileRead read_text_file(const std::string& dos_path, std::string* text, size_t max_bytes) {
    std::string raw;
    const TextFileRead read = read_file_bytes(dos_path, &raw, max_bytes, true);
    if (read != TextFileRead::kRead) return read;
    const size_t end = raw.find('\x1A');
    if (end != std::string::npos) raw.resize(end);
    text->clear();
    text->reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only a CR directly before LF goes: CR CR LF becomes CR LF, and a lone CR stays.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text->push_back(raw[i]);
    }
    return TextFileRead::kRead;
}

TextFileRead read_binary_file(const std::string& dos_path, std::string* bytes, size_t max_bytes) {
    // The caller's string is filled directly, so a failed or too large read can leave part of the
    // file in it; read_text_file leaves its output untouched then.
    return read_file_bytes(dos_path, bytes, max_bytes, false);
}

}  // namespace dos
