// Building DOS paths: a stored directory field joined with a file name,
// every directory level of a path made, the file-name part of a path, and
// the path of a letter's word-processor document. Paths stay in DOS form; they are mapped only
// when a directory is looked at or made.
#pragma once

#include <cstddef>

constexpr size_t kLetterFilePathSize = 128;
constexpr int kDirectoryField = 66;

// The directory (a 66-character field, trimmed) and, when it is longer
// than 2 characters, a backslash, then the file name. The result lives in
// a static buffer that the next call overwrites.
const char* join_path(const char* directory_field, const char* file_name);

// Creates every missing directory level of the DOS path; stops silently at
// the first level that is neither a directory nor can be made.
void make_directory_path(const char* path);

// The text after the path's last backslash (the whole path when it has none).
const char* path_file_part(const char* path);
char* path_file_part(char* path);

// The documents directory, the last part of the definitions directory (made
// when missing), then the letter code ("%6.6s", trailing blanks removed,
// every character but letters, digits, '_' and '-' made '-', so a code
// never leads out of the directory) and the document extension; every
// blank becomes '-'. Returns result.
char* build_letter_file_path(const char* letter_code, char* result, size_t result_size = kLetterFilePathSize);
