// Small string functions the whole library uses: substring search,
// trimming trailing blanks and control characters, and a printf-style
// line as a string.
#pragma once

#include <string>

// The first occurrence of needle in haystack, or nullptr; an empty needle
// matches at the start.
const char* find_substring(const char* needle, const char* haystack);
// Removes trailing characters with codes up to 32, in place; returns text.
char* trim_right(char* text);
// printf-style text of at most 511 characters (longer results are cut).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
