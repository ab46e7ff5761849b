// Private work files: the exclusive create of platform/dos, a stale file of
// a killed run replaced only when it is a plain file of this user, and a
// list of the files alive, deleted by an exit handler or on a terminating
// signal when the program ends before their owners could.
#include "letters/work_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/dos/path_mapping.h"
#include "platform/dos/private_file.h"

namespace {

std::set<std::string>& alive() {
    static std::set<std::string>* files = new std::set<std::string>();
    return *files;
}

void delete_alive_files() {
    for (const std::string& path : alive()) ::unlink(path.c_str());
    alive().clear();
}

// Also named to the platform's list, which a terminating signal (SIGTERM,
// SIGHUP, SIGINT) empties too: atexit handlers do not run then.
void note_alive(const std::string& dos_path, const std::string& linux_path) {
    static std::once_flag installed;
    std::call_once(installed, [] { std::atexit(delete_alive_files); });
    alive().insert(linux_path);
    dos::remove_at_process_end(dos_path);
}

// A file a killed run of this user left: a plain file, not a link, ours.
bool stale_file_of_ours(const std::string& linux_path) {
    struct stat st {};
    return ::lstat(linux_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kUniqueTries = 1000;

}  // namespace

int WorkFile::create(const std::string& dos_path, bool replace_stale) {
    remove();
    const std::string linux_path = dos::to_linux_path(dos_path);
    int fd = dos::create_private_file(dos_path);
    if (fd == -2 && replace_stale && stale_file_of_ours(linux_path) && ::unlink(linux_path.c_str()) == 0)
        fd = dos::create_private_file(dos_path);
    if (fd < 0) {
        if (fd == -2) errno = EEXIST;
        return -1;
    }
    fd_ = fd;
    dos_path_ = dos_path;
    linux_path_ = linux_path;
    note_alive(dos_path_, linux_path_);
    return fd_;
}

int WorkFile::create_unique(const char* prefix) {
    // Each name of the run is new: the process id, then a count of names given.
    static unsigned given = 0;
    const std::string directory = dos::current_directory();
    const unsigned seed = dos::process_id() * 1297u;
    for (int attempt = 0; attempt < kUniqueTries; ++attempt) {
        std::string name = prefix;
        unsigned n = seed + given++;
        while (name.size() < 8) {
            name += kNameLetters[n % 36];
            n /= 36;
        }
        const std::string path = directory + (directory.empty() || directory.back() == '\\' ? "" : "\\") + name;
        if (create(path, false) >= 0) return fd_;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int WorkFile::take_fd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool WorkFile::write_all(const std::string& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return done == bytes.size();
}

void WorkFile::close_fd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void WorkFile::remove() {
    close_fd();
    if (linux_path_.empty()) return;
    ::unlink(linux_path_.c_str());
    alive().erase(linux_path_);
    dos::let_go_at_process_end(dos_path_);
    linux_path_.clear();
    dos_path_.clear();
}
