// Plain files that are not record-manager files: a binary block file kept
// open for reading and writing at fixed offsets (the comm file), and the
// whole of a DOS text file read in text mode (CR before LF dropped, the
// text ends at Ctrl-Z). Paths are DOS paths, mapped when opened.
#pragma once

#include <cstddef>
#include <string>

namespace dos {

// Opens the file for reading and writing, creating it with mode 0600 when
// it does not exist (*created then true). Returns the descriptor, or -1
// with the system's reason in *reason.
int open_block_file(const std::string& dos_path, bool* created, std::string* reason);
// The same, a file it creates taking the mode (read and write bits) and
// group of the file at like_dos_path, whatever the umask (0600 when that
// cannot be read).
int open_block_file_like(const std::string& dos_path, const std::string& like_dos_path, std::string* reason);
// Opens an existing file for reading and writing, never creating one.
// Returns the descriptor, or -1 with the system's error number in *error.
int open_existing_block_file(const std::string& dos_path, int* error);
// Reads or writes n bytes at the offset; returns how many were moved, or
// -1 when the call failed. A write is flushed to the disk before it counts
// unless `flush` is false (a work file that dies with the program).
long read_block(int fd, long offset, void* buffer, size_t n);
long write_block(int fd, long offset, const void* buffer, size_t n, bool flush = true);
// Cuts the file to its first `length` bytes; false when that failed.
bool truncate_block_file(int fd, long length);
// The file's length in bytes; -1 when it cannot be told.
long block_file_length(int fd);
void close_block_file(int fd);

enum class TextFileRead {
    kRead,
    kMissing,      // no such file
    kNotAFile,     // a directory, a pipe, a device: never read (it may never end)
    kTooLarge,     // more than the bytes allowed
    kFailed,       // the system refused (errno says why)
};
// The file's text as DOS text mode reads it, when it is a regular file of
// at most max_bytes bytes.
TextFileRead read_text_file(const std::string& dos_path, std::string* text, size_t max_bytes);
// The file's bytes as they are (binary mode), on the same terms.
TextFileRead read_binary_file(const std::string& dos_path, std::string* bytes, size_t max_bytes);

}  // namespace dos
