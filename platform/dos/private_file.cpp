// The exclusive 0600 create of private work files.
#include "platform/dos/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/path_mapping.h"

namespace dos {

int create_private_file(const std::string& dos_path) {
    const std::string path = to_linux_path(dos_path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    return errno == EEXIST ? -2 : -1;
}

unsigned process_id() { return static_cast<unsigned>(getpid()); }

}  // namespace dos
