// Wildcards as DOS read them: a name and an extension, each matched on
// its own, so a pattern's dot is never matched by "*".
#include "platform/commands/dos_wildcard.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/commands/dos_command_line.h"

namespace dos {
namespace {

// Matches file names against DOS patterns, builds new names from a pattern, and lists the files a
// DOS path stands for. Both matching and building split pattern and name at the last dot and treat
// the two halves separately; a dot in first place starts no extension, so ".abc" is all base. The
// listing splits off the directory, maps it to a Linux path and filters its entries through the
// matcher.
void split_extension(std::string_view name, std::string_view* base, std::string_view* ext) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) {
        *base = name;
        *ext = std::string_view();
        return;
    }
    *base = name.substr(0, dot);
    *ext = name.substr(dot + 1);
}

bool same_char(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// "*" matches the rest of the part, "?" one character or none at the end.
bool part_matches(std::string_view pattern, std::string_view part) {
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (pattern[i] == '?') continue;
        if (i >= part.size() || !same_char(pattern[i], part[i])) return false;
    }
    // The pattern is used up, so the part must be too: "AB?" matches "AB" and "ABC", but "AB"
    // fails on "ABC" because i is 2 and the part has 3 characters.
    return i >= part.size();
}

std::string apply_part(std::string_view pattern, std::string_view part) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*') {
            // The star copies from its own position in the pattern, not from the start: "N*" over
            // "REPORT" gives "NEPORT".
            if (i < part.size()) out += part.substr(i);
            break;
        }
        if (pattern[i] == '?') {
            if (i < part.size()) out += part[i];
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool is_regular(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool dos_name_matches(std::string_view pattern, std::string_view name) {
    // A lone "*" needs this case: split, its extension is empty and would match only names without
    // one, as "A*" matches "ABC" but not "ABC.TXT".
    if (pattern == "*.*" || pattern == "*") return true;
    std::string_view pb, pe, nb, ne;
    split_extension(pattern, &pb, &pe);
    split_extension(name, &nb, &ne);
    return part_matches(pb, nb) && part_matches(pe, ne);
}

std::string apply_dos_wildcard(std::string_view pattern, std::string_view name) {
    std::string_view pb, pe, nb, ne;
    split_extension(pattern, &pb, &pe);
    split_extension(name, &nb, &ne);
    std::string out = apply_part(pb, nb);
    const bool pattern_has_dot = pattern.find('.') != std::string_view::npos;
    // "*.BAK" turns "DATA.TXT" into "DATA.BAK", a pattern without a dot drops the extension, and
    // "*.*" leaves "README" without a trailing dot.
    if (pattern_has_dot) {
        std::string ext = apply_part(pe, ne);
        if (!ext.empty()) out += "." + ext;
    }
    return out;
}

void split_dos_path(std::string_view dos_path, std::string* directory, std::string* name) {
    // The separator stays with the directory: "A:X.TXT" gives "A:" and "X.TXT", so the drive is
    // not lost.
    size_t cut = dos_path.find_last_of("\\/:");
    if (cut == std::string_view::npos) {
        directory->clear();
        *name = std::string(dos_path);
        return;
    }
    *directory = std::string(dos_path.substr(0, cut + 1));
    *name = std::string(dos_path.substr(cut + 1));
}

std::vector<std::string> matching_files(std::string_view dos_path) {
    std::string dir, name;
    split_dos_path(dos_path, &dir, &name);
    std::vector<std::string> out;
    if (!has_wildcard(name)) {
        std::string path = linux_path_of(dos_path);
        if (is_regular(path)) out.push_back(path);
        return out;
    }
    const std::string linux_dir = dir.empty() ? "." : linux_path_of(dir);
    DIR* d = opendir(linux_dir.c_str());
    // A directory that cannot be opened gives an empty list, the same answer as no match.
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        if (!dos_name_matches(name, e->d_name)) continue;
        std::string path = (linux_dir == "/" ? "" : linux_dir) + "/" + e->d_name;
        if (is_regular(path)) out.push_back(path);
    }
    closedir(d);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace dos
