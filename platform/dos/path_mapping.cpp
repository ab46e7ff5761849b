// The one place where a DOS path becomes a Linux path: drive letters by
// environment, backslashes, and case-blind matching of each name part.
#include "platform/dos/path_mapping.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace dos {
namespace {

// Turns DOS paths into Linux paths, and the Linux current directory back into a DOS one.
// to_linux_path replaces a drive letter by drive_root's answer, then adds one part at a time,
// asking match_entry for the spelling found in the directory built so far. linux_path_of goes
// through it after handling NUL and a leading backslash. No mapping is cached, so a changed
// environment or directory shows at the next call.
std::string drive_root(char letter) {
    std::string var = "PELLMARK_DRIVE_";
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char* v = std::getenv(var.c_str());
    if (v == nullptr) return std::string();
    // Trailing slashes go because callers append "/" themselves and compare the root as a prefix;
    // a root of "/" alone is kept.
    std::string root = v;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The entry of `dir` whose name equals `part` regardless of case; the exact
// spelling wins when both exist.
std::string match_entry(const std::string& dir, const std::string& part) {
    const std::string& where = dir;
    std::string exact = (where == "/" ? "" : where) + "/" + part;
    if (access(exact.c_str(), F_OK) == 0) return part;
    DIR* d = opendir(where.c_str());
    // A directory that cannot be listed leaves the part as given; the mapping reports no error.
    if (d == nullptr) return part;
    std::string found = part;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, part.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

std::string to_linux_path(std::string_view dos_path) {
    std::string p(dos_path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string out;
    bool absolute = false;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        out = drive_root(p[0]);
        p.erase(0, 2);
        // With no root set the letter is dropped: D:DATA becomes the relative DATA, while D:\DATA
        // still becomes /DATA because of its slash.
        absolute = !out.empty();
    }
    if (!p.empty() && p[0] == '/') absolute = true;

    size_t start = 0;
    while (start < p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        const std::string part = p.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) continue;
        // Each part is looked up under the path already corrected: with C mapped to /srv/c,
        // C:\data\a.txt looks for data in /srv/c and, if DATA was found, for a.txt in /srv/c/DATA.
        const std::string dir = out.empty() ? (absolute ? "/" : ".") : out;
        const std::string name = (part == "." || part == "..") ? part : match_entry(dir, part);
        if (out.empty() && !absolute) out = name;
        else out += "/" + name;
    }
    if (out.empty()) out = absolute ? "/" : ".";
    return out;
}

std::string current_directory() {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) return "C:\\";
    std::string cwd = buf;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root = drive_root(letter);
        if (root.empty()) continue;
        // The next character must be a slash, so a root of /srv/c does not claim /srv/cold.
        if (cwd == root || (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 && cwd[root.size()] == '/')) {
            std::string rest = cwd.substr(root.size());
            if (rest.empty()) rest = "/";
            for (char& c : rest)
                if (c == '/') c = '\\';
            return std::string(1, letter) + ":" + rest;
        }
    }
    for (char& c : cwd)
        if (c == '/') c = '\\';
    return "C:" + cwd;
}

std::string directory_of(std::string_view dos_path) {
    size_t cut = dos_path.find_last_of("\\/");
    if (cut != std::string_view::npos) return std::string(dos_path.substr(0, cut));
    if (dos_path.size() >= 2 && dos_path[1] == ':') return std::string(dos_path.substr(0, 2));
    return std::string();
}

std::string linux_path_of(std::string_view dos_path) {
    if (strcasecmp(std::string(dos_path).c_str(), "NUL") == 0 ||
        strcasecmp(std::string(dos_path).c_str(), "NUL:") == 0)
        return "/dev/null";
    if (!dos_path.empty() && dos_path[0] == '\\') {
        // Only the letter and colon are kept: in D:\WORK, \DATA becomes D:\DATA.
        const std::string drive = current_directory().substr(0, 2);
        return to_linux_path(drive + std::string(dos_path));
    }
    return to_linux_path(dos_path);
}

}  // namespace dos
