// Work files are made new, never reused: an exclusive create, so an
// existing file (or a planted link) is refused rather than truncated. Those
// that hold anything private get mode 0600; a file another program must
// read (a mail message for the gateway) takes the mode and group of the
// file it belongs to.
#pragma once

#include <cstddef>
#include <string>

namespace dos {

// Opens a new file at the DOS path for writing. Returns the descriptor,
// -2 when the name exists already, -1 on any other failure.
int create_private_file(const std::string& dos_path);
// The same create with the mode (read and write bits) and group of the
// open file `model_fd`, whatever the umask.
int create_file_like(const std::string& dos_path, int model_fd);
// The same for a work file the program reads back as it writes it.
int create_private_work_file(const std::string& dos_path);

// The private create again after a file that a killed run of this user
// left at the name: replaced only when it is a plain file (not a link) of
// this user; -2 when anything else holds the name.
int recreate_private_file(const std::string& dos_path);
// Writes every byte at the file's place; false on a short write (a full
// disk) or an error.
bool write_all_bytes(int fd, const void* bytes, size_t n);
// Closes a work file's descriptor.
void close_work_file(int fd);

// Makes a new file with mode 0600 in the current directory, named the
// prefix followed by six characters that mkstemp chooses so that the name
// did not exist. Returns the descriptor (read and write) and puts the name
// in *name; -1 on failure.
int create_unique_private_file(const std::string& prefix, std::string* name);

// Work files removed however the process ends, at exit() or on a
// terminating signal: named while they live, let go once the program has
// removed them itself. Up to kEndRemovals at once.
constexpr int kEndRemovals = 8;
void remove_at_process_end(const std::string& dos_path);
void let_go_at_process_end(const std::string& dos_path);

// The running process's id: work-file numbers start from it, as they
// started from the DOS process id.
unsigned process_id();

}  // namespace dos
