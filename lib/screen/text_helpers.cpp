// The string helpers.
#include "lib/screen/text_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Each start position gets a fresh comparison; the needle is tested for its end before the
// haystack, so an empty needle matches even in an empty haystack.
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

std::string format_text(const char* format, ...) {
    char out[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return out;
}
