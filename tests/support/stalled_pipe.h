// A printer port that stops taking output: a named pipe read until a text
// has come through, then not read at all, so that the program writing to it
// blocks in the middle of its work and can be killed there; what is still
// in the pipe is read once the test lets it go.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class StalledPipe {
public:
    // Makes the named pipe at `path` (a failure shows in made()) and reads
    // it in a thread of its own until `until` has come.
    StalledPipe(const std::string& path, std::string until);
    ~StalledPipe();
    StalledPipe(const StalledPipe&) = delete;
    StalledPipe& operator=(const StalledPipe&) = delete;
    bool made() const { return made_; }
    // After the writer is gone: reads the rest and returns all that came.
    const std::string& finish();

private:
    std::string path_;
    std::string until_;
    std::string read_;
    std::atomic<bool> go_on_{false};
    bool made_ = false;
    bool finished_ = false;
    std::thread reader_;
};
