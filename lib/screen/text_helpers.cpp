// The string helpers.
#include "lib/screen/text_helpers.h"

#include <cstdio>
#include <cstring>

const char* find_substring(const char* needle, const char* haystack) {
    if (needle == nullptr || haystack == nullptr) return nullptr;
    for (const char* start = haystack;; ++start) {
        const char* h = start;
        const char* n = needle;
        while (*n && *h == *n) {
            ++h;
            ++n;
        }
        if (*n == 0) return start;
        if (*start == 0) return nullptr;
    }
}

char* trim_right(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) text[--n] = 0;
    return text;
}

const char* join_path(const char* directory_field, const char* file_name) {
    static char result[kDirectoryField + 1 + 128];
    char directory[kDirectoryField + 1] = {};
    if (directory_field) std::strncpy(directory, directory_field, kDirectoryField);
    trim_right(directory);
    std::snprintf(result, sizeof result, "%s%s%s", directory, std::strlen(directory) > 2 ? "\\" : "",
                  file_name ? file_name : "");
    return result;
}
