// Removal of a record-manager file with its write-ahead log and shared memory.
#include "platform/recman/remove_file.h"

#include <cerrno>
#include <cstdio>

namespace recman {

int remove_file(const std::string& linux_path) {
    int error = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string p = linux_path + suffix;
        if (std::remove(p.c_str()) != 0 && errno != ENOENT && error == 0) error = errno;
    }
    return error;
}

}  // namespace recman
