// The letter steps' private work files (fax documents, fax batches, the
// word processors' merge data, documents, macros and batches): made
// new with an exclusive 0600 create in the current directory and deleted
// on every way out (the step's end, Esc, an error, the fatal file-error
// report and Ctrl-C, which end the program through exit, and SIGTERM,
// SIGHUP and SIGINT, which end it without). Owns the list
// of files still to delete.
#pragma once

#include <string>

// A work file that lives until it is removed or the object goes.
class WorkFile {
public:
    WorkFile() = default;
    ~WorkFile() { remove(); }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Creates the file at the DOS path for writing. A file of that name
    // that a killed run of this user left behind (a plain file of ours)
    // is replaced when `replace_stale`; any other existing name is refused.
    // The descriptor, or -1 (errno tells why).
    int create(const std::string& dos_path, bool replace_stale);
    // Creates a new file named "FF" and six characters in the current
    // directory (the unique-name pattern "FFXXXXXX"); its DOS path is path().
    int create_unique(const char* prefix);

    const std::string& path() const { return dos_path_; }
    // The descriptor, when the caller has not handed it on; -1 after take_fd.
    int fd() const { return fd_; }
    // The caller takes over the descriptor (it closes it).
    int take_fd();
    // Writes all bytes; false on a short write.
    bool write_all(const std::string& bytes);
    void close_fd();
    // Closes and deletes the file.
    void remove();

private:
    std::string dos_path_;
    int fd_ = -1;
};
