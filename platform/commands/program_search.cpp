// Program look-up for program lines and batch names. The order within one
// directory is the given name, the bare name, then .COM, .EXE and .BAT, as
// DOS tried them; the first directory that has any of them wins.
#include "platform/commands/program_search.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>

#include "platform/commands/dos_command_line.h"

namespace dos {
namespace {

// The order sets the preference in candidates. Each suffix must stay four characters long, since
// the stripping code cuts exactly 4.
constexpr std::array<const char*, 3> kSuffixes = {".COM", ".EXE", ".BAT"};

bool ends_with_nocase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() &&
           strncasecmp(s.data() + s.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// stat follows links, so a link to a regular file qualifies and a directory never does. A batch
// file needs no execute permission.
bool usable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return is_batch_path(path) || access(path.c_str(), X_OK) == 0;
}

// The names to try, best first.
std::array<std::string, 5> candidates(std::string_view name) {
    // "edit.exe" gives "edit.exe", "edit", "edit.COM", "edit.EXE" and "edit.BAT". Without a suffix
    // the first two are equal, which does no harm.
    std::string base(name);
    for (const char* s : kSuffixes)
        if (ends_with_nocase(base, s)) base.resize(base.size() - 4);
    return {std::string(name), base, base + kSuffixes[0], base + kSuffixes[1], base + kSuffixes[2]};
}

std::string find_in(const std::string& dir, std::string_view name) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return std::string();
    const auto wanted = candidates(name);
    std::string best;
    // A lower rank is better, and the starting value means nothing found. One pass over the
    // directory suffices, because an entry replaces the best only with a strictly lower rank; of
    // "Edit" and "EDIT", the one readdir gives first stays.
    size_t best_rank = wanted.size();
    while (dirent* e = readdir(d)) {
        for (size_t rank = 0; rank < best_rank; ++rank) {
            if (strcasecmp(e->d_name, wanted[rank].c_str()) != 0) continue;
            std::string path = (dir == "/" ? "" : dir) + "/" + e->d_name;
            if (usable(path)) {
                best = path;
                best_rank = rank;
            }
            // The first rank an entry matches is its best, so later ones need no test, even if the
            // file is unusable.
            break;
        }
    }
    closedir(d);
    return best;
}

}  // namespace

bool is_batch_path(std::string_view linux_path) { return ends_with_nocase(linux_path, ".BAT"); }

// Drops any drive and directory: "C:\TOOLS\edit.exe" becomes "EDIT".
std::string program_base_name(std::string_view name) {
    size_t cut = name.find_last_of("\\/:");
    std::string base(cut == std::string_view::npos ? name : name.substr(cut + 1));
    for (const char* s : kSuffixes)
        if (ends_with_nocase(base, s)) base.resize(base.size() - 4);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

std::string find_program(std::string_view name) {
    if (name.empty()) return std::string();
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string_view::npos) {
        // The separator stays with the directory, so "D:EDIT" maps "D:" and not a bare "D". PATH
        // is not searched in this case.
        std::string dir = linux_path_of(std::string(name.substr(0, cut + 1)));
        return find_in(dir, name.substr(cut + 1));
    }
    if (std::string here = find_in(".", name); !here.empty()) return here;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // An empty PATH entry means the current directory, by Unix custom.
        const std::string dir(entry.empty() ? std::string_view(".") : entry);
        if (std::string found = find_in(dir, name); !found.empty()) return found;
        // Tested after the search so that the last entry, which has no colon behind it, is still
        // tried.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::string();
}

}  // namespace dos
