// Two small string functions the whole library uses: substring search and
// trimming trailing blanks and control characters.
#pragma once

// The first occurrence of needle in haystack, or nullptr; an empty needle
// matches at the start.
const char* find_substring(const char* needle, const char* haystack);
// Removes trailing characters with codes up to 32, in place; returns text.
char* trim_right(char* text);
