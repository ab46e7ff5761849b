// The stalled printer pipe: its reader thread and its release.
#include "tests/support/stalled_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <utility>

StalledPipe::StalledPipe(const std::string& path, std::string until) : path_(path), until_(std::move(until)) {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
    if (!made_) return;
    reader_ = std::thread([this] {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return;
        fcntl(fd, F_SETPIPE_SZ, 4096);
        char buf[512];
        while (read_.find(until_) == std::string::npos) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            read_.append(buf, static_cast<size_t>(n));
        }
        while (!go_on_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) read_.append(buf, static_cast<size_t>(n));
        ::close(fd);
    });
}

const std::string& StalledPipe::finish() {
    if (!finished_ && reader_.joinable()) {
        go_on_ = true;
        // A reader still waiting for a writer to open the pipe is let go.
        ::close(::open(path_.c_str(), O_RDWR | O_NONBLOCK));
        reader_.join();
    }
    finished_ = true;
    return read_;
}

StalledPipe::~StalledPipe() { finish(); }
