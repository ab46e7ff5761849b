// Secret files: opened without following a planted link's owner check
// away, stat'ed through the open descriptor, refused unless 0600 or
// narrower, then read up to the first line end.
#include "platform/dos/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

SecretFile read_secret_file(const std::string& path, size_t max_bytes, std::string* out, unsigned* mode) {
    out->clear();
    *mode = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SecretFile::kMissing;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SecretFile::kNotFile;
    }
    *mode = static_cast<unsigned>(st.st_mode & 07777);
    if ((st.st_mode & 077) != 0) {
        close(fd);
        return SecretFile::kExposed;
    }
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    for (ssize_t i = 0; i < n && out->size() < max_bytes; ++i) {
        if (buffer[i] == '\n' || buffer[i] == '\r') break;
        out->push_back(buffer[i]);
    }
    wipe_secret(buffer, sizeof buffer);
    return SecretFile::kRead;
}

void wipe_secret(void* bytes, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(bytes);
    while (n--) *b++ = 0;
}

}  // namespace dos
