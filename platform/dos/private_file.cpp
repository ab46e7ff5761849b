// The exclusive creates of work files: 0600 for private ones, by name or
// with a name made unique by mkstemp, or with the mode and group of another
// file; and the removal of work files at the process's end.
#include "platform/dos/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console/console.h"
#include "platform/dos/path_mapping.h"

namespace dos {

namespace {

// Absolute Linux paths, so that a signal handler removes them with unlink
// alone; an empty entry is free.
char g_end_removals[kEndRemovals][PATH_MAX];

void remove_end_files() {
    for (char* path : g_end_removals)
        if (path[0] != '\0') ::unlink(path);
}

void at_exit() {
    remove_end_files();
    for (char* path : g_end_removals) path[0] = '\0';
}

std::string absolute_linux_path(const std::string& dos_path) {
    const std::string path = to_linux_path(dos_path);
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) return std::string();
    return std::string(here) + "/" + path;
}

}  // namespace

void remove_at_process_end(const std::string& dos_path) {
    static const bool registered = [] {
        std::atexit(at_exit);
        set_terminate_cleanup(remove_end_files);
        return true;
    }();
    (void)registered;
    const std::string path = absolute_linux_path(dos_path);
    if (path.empty() || path.size() >= PATH_MAX) return;
    for (char* slot : g_end_removals) {
        if (slot[0] != '\0') continue;
        std::memcpy(slot, path.c_str(), path.size() + 1);
        return;
    }
}

void let_go_at_process_end(const std::string& dos_path) {
    const std::string path = absolute_linux_path(dos_path);
    for (char* slot : g_end_removals)
        if (path == slot) slot[0] = '\0';
}

namespace {
int create_exclusive(const std::string& dos_path, int access) {
    const std::string path = to_linux_path(dos_path);
    const int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    return errno == EEXIST ? -2 : -1;
}
}  // namespace

int create_private_file(const std::string& dos_path) { return create_exclusive(dos_path, O_WRONLY); }

int create_private_work_file(const std::string& dos_path) { return create_exclusive(dos_path, O_RDWR); }

int recreate_private_file(const std::string& dos_path) {
    const std::string path = to_linux_path(dos_path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return create_private_file(dos_path);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || ::unlink(path.c_str()) != 0) return -2;
    return create_private_file(dos_path);
}

bool write_all_bytes(int fd, const void* bytes, size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (fd >= 0 && done < n) {
        const ssize_t k = ::write(fd, p + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        done += static_cast<size_t>(k);
    }
    return done == n;
}

void close_work_file(int fd) {
    if (fd >= 0) ::close(fd);
}

int create_unique_private_file(const std::string& prefix, std::string* name) {
    std::string pattern = prefix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (name) *name = pattern;
    return fd;
}

int create_file_like(const std::string& dos_path, int model_fd) {
    struct stat model {};
    if (fstat(model_fd, &model) != 0) return -1;
    const int fd = create_private_file(dos_path);
    if (fd < 0) return fd;
    if (fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) {
        // not in that group: the file keeps the creator's group
    }
    if (fchmod(fd, model.st_mode & 0666) != 0) {
        // the file stays 0600: private rather than open
    }
    return fd;
}

unsigned process_id() { return static_cast<unsigned>(getpid()); }

}  // namespace dos
