// join_path, make_directory_path, path_file_part and build_letter_file_path.
// The letter's path is built in a string, so a long one is made whole
// rather than cut.
#include "lib/dos/path_building.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"

namespace {

// Builds DOS path strings from fixed-width settings fields, which are read up to their size and
// trimmed since they may be blank-padded or lack a terminator. build_letter_file_path combines the
// other helpers: it takes the last part of one directory, appends it to another, has the levels
// created, and then adds the cleaned file name.
std::string trimmed(const char* text, size_t n) {
    std::string s(text, strnlen(text, n));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

// Letters, digits, '_' and '-'.
bool is_document_name_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '_' || c == '-';
}

}  // namespace

const char* join_path(const char* directory_field, const char* file_name) {
    static char result[kDirectoryField + 1 + 128];
    char directory[kDirectoryField + 1] = {};
    // strncpy adds no terminator to a full 66-character field; the extra zeroed byte supplies it.
    if (directory_field) std::strncpy(directory, directory_field, kDirectoryField);
    trim_right(directory);
    std::snprintf(result, sizeof result, "%s%s%s", directory, std::strlen(directory) > 2 ? "\\" : "",
                  file_name ? file_name : "");
    return result;
}

void make_directory_path(const char* path) {
    std::string work = path;
    if (work.empty() || work.back() != '\\') work += '\\';
    // Each backslash ends one level, which is why one is appended to the path. "C:\A\B" tries
    // "C:", which is skipped, then "C:\A", then "C:\A\B". Starting at 1 passes over a leading
    // backslash.
    for (size_t i = 1; i < work.size(); ++i) {
        if (work[i] != '\\') continue;
        const std::string dir = work.substr(0, i);
        if (dir.size() <= 2) continue;   // a drive such as "C:"
        if (dos::path_exists(dir)) {
            if (!dos::is_directory(dir)) return;
            continue;
        }
        if (!dos::make_directory(dir)) return;
    }
}

const char* path_file_part(const char* path) {
    const char* cut = std::strrchr(path, '\\');
    return cut ? cut + 1 : path;
}

char* path_file_part(char* path) {
    char* cut = std::strrchr(path, '\\');
    return cut ? cut + 1 : path;
}

char* build_letter_file_path(const char* letter_code, char* result, size_t result_size) {
    const RunSettings& rs = run_settings();
    std::string path = trimmed(rs.documents_dir, sizeof rs.documents_dir);
    if (!path.empty() && path.back() != '\\') path += '\\';
    const std::string definitions = trimmed(rs.definitions_dir, sizeof rs.definitions_dir);
    path += path_file_part(definitions.c_str());
    make_directory_path(path.c_str());
    char code[7] = {};
    // Short codes are right-aligned: "AB" becomes four blanks and "AB". Trimming takes only
    // trailing blanks, so the name ends up as "----AB".
    std::snprintf(code, sizeof code, "%6.6s", letter_code);
    path += '\\';
    // The code is a file name, never a way out of the documents directory.
    std::string name = trimmed(code, sizeof code);
    for (char& c : name)
        if (!is_document_name_character(c)) c = '-';
    path += name;
    path += trimmed(rs.document_extension, sizeof rs.document_extension);
    for (char& c : path)
        if (c == ' ') c = '-';
    // A path longer than the caller's buffer is cut to fit and terminated; with size 0 the buffer
    // is not touched.
    if (result_size > 0) std::snprintf(result, result_size, "%s", path.c_str());
    return result;
}
