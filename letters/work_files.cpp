// Private work files through platform/dos: the exclusive 0600 create, a
// stale file of a killed run replaced only when it is a plain file of
// this user, and the platform's list of files removed however the program
// ends (exit, the fatal report, Ctrl-C, a terminating signal).
#include "letters/work_files.h"

#include <cerrno>

#include "platform/dos/file_system.h"
#include "platform/dos/path_mapping.h"
#include "platform/dos/private_file.h"

namespace {

constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kUniqueTries = 1000;

}  // namespace

int WorkFile::create(const std::string& dos_path, bool replace_stale) {
    remove();
    const int fd = replace_stale ? dos::recreate_private_file(dos_path) : dos::create_private_file(dos_path);
    if (fd < 0) {
        if (fd == -2) errno = EEXIST;
        return -1;
    }
    fd_ = fd;
    dos_path_ = dos_path;
    dos::remove_at_process_end(dos_path_);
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

bool WorkFile::write_all(const std::string& bytes) { return dos::write_all_bytes(fd_, bytes.data(), bytes.size()); }

void WorkFile::close_fd() {
    dos::close_work_file(fd_);
    fd_ = -1;
}

void WorkFile::remove() {
    close_fd();
    if (dos_path_.empty()) return;
    dos::remove_file(dos_path_);
    dos::let_go_at_process_end(dos_path_);
    dos_path_.clear();
}
