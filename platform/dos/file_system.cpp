// File-system tests and changes by DOS path, on the mapping of
// path_mapping.h.
#include "platform/dos/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "platform/dos/path_mapping.h"

namespace dos {

// Path functions map their argument afresh at each call and turn the outcome of a file-system call
// into their answer, while KeptDirectory alone holds state, the path its constructor read for
// restore().
bool path_exists(std::string_view dos_path) {
    return access(to_linux_path(dos_path).c_str(), F_OK) == 0;
}

bool is_directory(std::string_view dos_path) {
    struct stat st {};
    return stat(to_linux_path(dos_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directory(std::string_view dos_path) {
    return mkdir(to_linux_path(dos_path).c_str(), 0777) == 0;
}

bool remove_file(std::string_view dos_path) {
    const std::string path = to_linux_path(dos_path);
    // A name already absent counts as removed, so repeating the call still succeeds.
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

bool remove_directory(std::string_view dos_path) {
    const std::string path = to_linux_path(dos_path);
    return ::rmdir(path.c_str()) == 0;
}

std::string real_path(std::string_view dos_path) {
    const std::string path = to_linux_path(dos_path);
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    // When resolving fails, the caller gets the mapped path unresolved, with no sign of the error.
    return ec ? path : p.string();
}

bool change_directory(std::string_view dos_path) {
    // Unlike the other calls here, this one takes \DATA on the current drive.
    return chdir(linux_path_of(dos_path).c_str()) == 0;
}

KeptDirectory::KeptDirectory() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) != nullptr) path_ = buf;
}

bool KeptDirectory::restore() {
    return !path_.empty() && chdir(path_.c_str()) == 0;
}

}  // namespace dos
