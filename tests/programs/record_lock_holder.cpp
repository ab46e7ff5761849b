// A second station for the multi-user tests: holds the named lock on one
// record of a data file until it is told to let go, so that a taskrun
// started meanwhile meets a record in use elsewhere.
//   record_lock_holder FILE KEY HELD GO [MS]   (FILE a DOS path, KEY the record's key)
// Writes the file HELD once the lock is taken; lets go when GO exists, or
// after MS milliseconds (60 seconds when not given). Exit code: 0, or the
// status of the failed step.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "lib/files/file_table.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: record_lock_holder FILE KEY HELD GO [MS]\n", stderr);
        return 2;
    }
    const long hold_ms = argc == 6 ? std::atol(argv[5]) : 60000;
    init_file_table(2);
    int handle = 0;
    int16_t st = open_file(&handle, argv[1], kModeNormal);
    if (st != 0) return st;
    st = lock_name(handle, argv[2]);
    if (st != 0) {
        std::fprintf(stderr, "lock: status %d\n", st);
        return st;
    }
    if (FILE* f = std::fopen(argv[3], "w")) std::fclose(f);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold_ms);
    while (!std::filesystem::exists(argv[4]) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unlock_name(handle, argv[2]);
    close_all_files();
    return 0;
}
