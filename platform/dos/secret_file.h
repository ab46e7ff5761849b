// Reading a secret from a file that only its owner may read: the one way
// a password reaches a program without standing on its command line.
#pragma once

#include <string>

namespace dos {

enum class SecretFile {
    kRead,      // *out holds the first line
    kMissing,   // no such file, or it cannot be opened
    kExposed,   // its group or other users may read or write it: not read
    kNotFile,   // not a regular file
};

// The first line of the file at the Linux path (its line end dropped, at
// most max_bytes kept); *mode receives its permission bits.
SecretFile read_secret_file(const std::string& path, size_t max_bytes, std::string* out, unsigned* mode);

// Overwrites n bytes where the compiler may not drop the stores.
void wipe_secret(void* bytes, size_t n);

}  // namespace dos
