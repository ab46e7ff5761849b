// Shared by the DOS-command tests: environment variables set for one test,
// and stand-in programs on PATH that record their name, directory and
// arguments, one line per run, in a log file.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

// Sets (or, with nullptr, unsets) a variable and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A stand-in at path: appends "NAME|DIRECTORY|[arg][arg]..." to log and
// exits with the given code.
inline void write_stand_in(const std::string& path, const std::string& log, int exit_code = 0) {
    write_file(path,
               "#!/bin/sh\n"
               "line=\"$(basename \"$0\")|$(pwd)|\"\n"
               "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
               "echo \"$line\" >> '" + log + "'\n"
               "exit " + std::to_string(exit_code) + "\n");
    chmod(path.c_str(), 0755);
}

inline std::string path_with(const std::string& dir) {
    const char* old = std::getenv("PATH");
    return dir + ":" + (old ? old : "/usr/bin:/bin");
}
