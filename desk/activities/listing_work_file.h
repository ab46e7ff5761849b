// The activity listings' work file: fixed-length lines in a private file
// named from the run settings' work-file name with "KVPM" in place of its
// first four characters, counted up while a file of that name exists.
// Created exclusively with mode 0600 and deleted on every way out of the
// listing, the fatal file-error report's included.
#pragma once

#include <cstddef>
#include <string>

// The name after `name` when that is taken: the four characters after
// "KVPM" read as a number, raised by one and written back as "%04d".
std::string next_listing_file_name(const std::string& name);
// The first name to try: "KVPM" and what follows the first four
// characters of the work-file name (zeros where it is shorter).
std::string first_listing_file_name(const char* work_file_name);

class ListingWorkFile {
public:
    explicit ListingWorkFile(size_t line_size) : line_size_(line_size) {}
    ~ListingWorkFile() { close(); }
    ListingWorkFile(const ListingWorkFile&) = delete;
    ListingWorkFile& operator=(const ListingWorkFile&) = delete;

    // Makes the file; false when no name could be had or it cannot be made.
    bool open();
    // Closes and deletes it (also done when the listing object goes).
    void close();

    long lines() const { return lines_; }
    // Line n into `line`; false past the lines written.
    bool read(long n, void* line) const;
    // Line n (at most one past the last) from `line`.
    bool write(long n, const void* line);
    // Lines first .. first + count - 1 leave; later ones move up.
    void remove(long first, long count);
    const std::string& name() const { return name_; }

private:
    size_t line_size_;
    int fd_ = -1;
    long lines_ = 0;
    std::string name_;
};
