// Helpers of the record-manager engine tests: one position block with its
// key buffer, calls through the file layer's single entry point, create
// specifications built from a list of segments, and a child process runner.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/files/record_manager.h"
#include "platform/recman/recman.h"

namespace rmtest {

struct Segment {
    uint16_t position;   // from 1
    uint16_t length;
    uint16_t flags = 0;
    uint8_t type = 0;
};
using Path = std::vector<Segment>;

// The create format for the given paths; every segment but a path's last
// gets the segmented flag. `table` adds a collating sequence.
inline std::vector<uint8_t> file_spec(uint16_t record_length, const std::vector<Path>& paths,
                                      const uint8_t* table = nullptr, uint16_t file_flags = 0,
                                      uint16_t page_size = 4096) {
    recman::FileSpec fs{};
    fs.record_length = record_length;
    fs.page_size = page_size;
    fs.key_count = static_cast<uint16_t>(paths.size());
    fs.flags = file_flags;
    std::vector<uint8_t> out(sizeof fs);
    std::memcpy(out.data(), &fs, sizeof fs);
    for (const Path& p : paths)
        for (size_t i = 0; i < p.size(); ++i) {
            recman::KeySpec ks{};
            ks.position = p[i].position;
            ks.length = p[i].length;
            ks.flags = static_cast<uint16_t>(p[i].flags | (i + 1 < p.size() ? recman::kKeySegmented : 0) |
                                             (p[i].type ? recman::kKeyExtendedType : 0));
            ks.extended_type = p[i].type;
            const auto* b = reinterpret_cast<const uint8_t*>(&ks);
            out.insert(out.end(), b, b + sizeof ks);
        }
    if (table) {
        recman::CollatingSequence cs{};
        cs.signature = 0xAC;
        std::memcpy(cs.name, "UPPER   ", 8);
        std::memcpy(cs.table, table, 256);
        const auto* b = reinterpret_cast<const uint8_t*>(&cs);
        out.insert(out.end(), b, b + sizeof cs);
    }
    return out;
}

// A sequence that folds lower case onto upper case, as UPPER.ALT does.
inline std::vector<uint8_t> upper_table() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return t;
}

// One open file as a caller sees it: position block and key buffer.
struct Handle {
    unsigned char position[kPositionBlockSize] = {};
    unsigned char key[256] = {};
    uint16_t length = 0;   // data length of the last call, as answered

    int16_t call(uint16_t op, void* data, uint16_t data_length, int key_number) {
        length = data_length;
        return call_record_manager(op, position, data, &length, key, static_cast<int16_t>(key_number));
    }
    int16_t open(const std::string& path, int mode = 0) {
        set_key(path);
        return call(recman::kOpen, nullptr, 0, mode);
    }
    int16_t create(const std::string& path, std::vector<uint8_t> spec, int mode = 0) {
        set_key(path);
        return call(recman::kCreate, spec.data(), static_cast<uint16_t>(spec.size()), mode);
    }
    int16_t close() { return call(recman::kClose, nullptr, 0, 0); }
    void set_key(const std::string& bytes) {
        std::memset(key, 0, sizeof key);
        std::memcpy(key, bytes.data(), std::min(bytes.size(), sizeof key - 1));
    }
    std::string key_text(size_t n) const { return std::string(reinterpret_cast<const char*>(key), n); }
    // The address of the current record, or 0.
    uint32_t position_of() {
        uint32_t a = 0;
        return call(recman::kGetPosition, &a, 4, 0) == 0 ? a : 0;
    }
};

// Runs `body` in a forked child; its return value is the exit code. A
// child left waiting by a failed test ends itself after a minute.
inline pid_t spawn(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        _exit(body());
    }
    return pid;
}

inline int wait_exit(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A one-way signal between processes.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { if (pipe(fd) != 0) fd[0] = fd[1] = -1; }
    ~Pipe() { ::close(fd[0]); ::close(fd[1]); }
    void send(char c = 'x') { (void)!write(fd[1], &c, 1); }
    // A child that died before it sent gives 0 after a minute instead of
    // holding the test for ever: this process keeps the write end open.
    char receive() {
        pollfd p{fd[0], POLLIN, 0};
        if (poll(&p, 1, 60000) != 1) return 0;
        char c = 0;
        return read(fd[0], &c, 1) == 1 ? c : 0;
    }
};

}  // namespace rmtest
