// The lock-holding station: a forked record_lock_holder, told to let go by
// a file it waits for.
#include "tests/support/second_station.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

// Forks the lock holder and keeps in step with it through two files: the constructor waits for
// HELD to appear, and release() writes GO and then collects the exit status. Both files are
// removed before the fork, since leftovers of an earlier station would signal too soon.
SecondStation::SecondStation(const std::string& db, const char* file, const char* key)
    : held_(db + "/HELD"), go_(db + "/GO") {
    std::filesystem::remove(held_);
    std::filesystem::remove(go_);
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(db.c_str()) != 0) _exit(90);
        const std::string program = program_path("record_lock_holder");
        execl(program.c_str(), program.c_str(), file, key, held_.c_str(), go_.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }
    // Gives up after 200 waits of 50 ms, about 10 seconds; holding() then tells whether the lock
    // was reported.
    for (int i = 0; i < 200 && !std::filesystem::exists(held_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

SecondStation::~SecondStation() {
    if (pid_ > 0) release();
}

bool SecondStation::holding() const { return pid_ > 0 && std::filesystem::exists(held_); }

bool SecondStation::release() {
    write_file(go_, "");
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from releasing again.
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
