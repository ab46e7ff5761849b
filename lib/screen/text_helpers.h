// Three small string functions the whole library uses: substring search,
// trimming trailing blanks and control characters, and joining a stored
// directory field with a file name.
#pragma once

constexpr int kDirectoryField = 66;

// The first occurrence of needle in haystack, or nullptr; an empty needle
// matches at the start.
const char* find_substring(const char* needle, const char* haystack);
// Removes trailing characters with codes up to 32, in place; returns text.
char* trim_right(char* text);
// The directory (a 66-character field, trimmed) and, when it is longer
// than 2 characters, a backslash, then the file name. The result lives in
// a static buffer that the next call overwrites.
const char* join_path(const char* directory_field, const char* file_name);
