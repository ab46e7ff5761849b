// Directory search by pattern and read-only opening, on the mapped paths.
#include "platform/dos/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/dos/path_mapping.h"

namespace dos {

// Matches names against wildcard patterns without regard to case, lists a directory's matching
// regular files in a fixed order, and opens regular files for reading. The matcher scans once and,
// on a mismatch, returns to the latest star and lets it take one more character. For "ABAC"
// against "*AC", the star first takes nothing, fails at B, then grows to "AB" and matches. The
// listing and the opening both map DOS paths first and check the file type with a stat.
bool name_matches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, star = std::string_view::npos, back = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            back = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++back;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> find_files(std::string_view dos_directory, std::string_view pattern) {
    std::vector<std::string> names;
    std::string dir;
    if (dos_directory.empty()) dir.assign(1, '.');
    else dir = to_linux_path(dos_directory);
    if (dir.empty()) dir.assign(1, '/');
    DIR* d = opendir(dir.c_str());
    // An unreadable directory gives the same empty list as one without matches.
    if (d == nullptr) return names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !name_matches(name, pattern)) continue;
        struct stat st {};
        // Flag 0 follows symbolic links, so a link to a regular file is listed.
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        // Names that differ only in case fall back to byte order, which keeps the result
        // independent of readdir's order.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

int open_file_for_reading(const std::string& dos_path, int* error) {
    const std::string path = to_linux_path(dos_path);
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer before the type check can
    // reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = EISDIR;
        return -1;
    }
    return fd;
}

}  // namespace dos
