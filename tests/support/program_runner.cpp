// The program runner: fork and exec with standard input from /dev/null,
// output to files in a scratch directory (no pipe can fill up), the key
// script and the screen dump in that directory too, and a timeout.
#include "tests/support/program_runner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef PELLMARK_BIN_DIR
// Runs one program and collects what it left behind. The two processes exchange data through files
// in a scratch directory: the inputs are written before fork, the child opens its own output
// files, and the parent reads them once the wait is over. The screen dump is also read earlier, on
// each polling pass, while watch_screens still wants it. The parsed dump becomes ScreenDump rows,
// which are then addressed by character.
#define PELLMARK_BIN_DIR "."
#endif

extern char** environ;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Byte offset just past the first chars characters, or the string's size when it has fewer.
// Continuation bytes (10xxxxxx) go with the lead byte before them: for the bytes C3 A9 61 and
// chars 1 the offset is 2.
size_t utf8_offset(const std::string& s, int chars) {
    size_t i = 0;
    while (i < s.size() && chars > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --chars;
    }
    return i;
}

// Entries are set in rising priority: the inherited environment, the runner's own variables, then
// request.env, which can replace either.
std::vector<std::string> child_environment(const RunRequest& request, const std::string& keys_path,
                                           const std::string& screen_path) {
    std::vector<std::pair<std::string, std::string>> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = entry.substr(0, eq);
        // An outer run's key script must not leak in: a run without keys has no PELLMARK_KEYS
        // unless request.env names it.
        if (name == "PELLMARK_KEYS" || name == "PELLMARK_SCREEN") continue;
        vars.emplace_back(name, entry.substr(eq + 1));
    }
    auto set = [&](const std::string& name, const std::string& value) {
        for (auto& v : vars)
            if (v.first == name) return void(v.second = value);
        vars.emplace_back(name, value);
    };
    if (!keys_path.empty()) set("PELLMARK_KEYS", keys_path);
    set("PELLMARK_SCREEN", screen_path);
    if (!request.faketime.empty()) {
        // The faked clock is libfaketime preloaded into the program itself, not
        // the faketime wrapper: the wrapper names a semaphore by its own pid and
        // leaves it behind when it is killed, so a later wrapper that gets the
        // same pid refuses to start; and a timeout's SIGKILL must reach the
        // program, not a process waiting for it. The clock starts at the given
        // moment and runs on; children of the program inherit it.
        set("LD_PRELOAD", PELLMARK_FAKETIME_LIBRARY);
        set("FAKETIME", "@" + request.faketime);
        set("FAKETIME_DONT_RESET", "1");
        // The preloaded library comes ahead of a sanitizer build's runtime.
        std::string asan = "verify_asan_link_order=0";
        // An inherited value is kept in front: detect_leaks=0 becomes
        // detect_leaks=0:verify_asan_link_order=0.
        for (const auto& v : vars)
            if (v.first == "ASAN_OPTIONS" && !v.second.empty()) asan = v.second + ":" + asan;
        set("ASAN_OPTIONS", asan);
    }
    for (const auto& [name, value] : request.env) set(name, value);
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

}  // namespace

const std::string& ScreenDump::row(int r) const {
    static const std::string kEmpty;
    return r >= 0 && r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : kEmpty;
}

// The second offset is counted from the first. For a row of one three-byte character followed by
// ab, column 1 and count 1 give from 3 and to 4, the a. A column past the end gives an empty
// string.
std::string ScreenDump::cells(int r, int column, int count) const {
    const std::string& s = row(r);
    size_t from = utf8_offset(s, column);
    size_t to = from + utf8_offset(s.substr(from), count);
    return s.substr(from, to - from);
}

std::string ScreenDump::trimmed(int r) const {
    std::string s = row(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool ScreenDump::contains(std::string_view needle) const {
    for (const auto& r : rows)
        if (r.find(needle) != std::string::npos) return true;
    return false;
}

std::string ScreenDump::text() const {
    std::string t;
    for (const auto& r : rows) t += r + "\n";
    return t;
}

const ScreenDump& RunResult::last_screen() const {
    static const ScreenDump kNone;
    return screens.empty() ? kNone : screens.back();
}

std::string RunResult::describe() const {
    std::string d = "exit " + std::to_string(exit_code) + (timed_out ? " (timed out)" : "") + "\nstdout:\n" + out +
                    "\nstderr:\n" + err + "\nlast screen:\n" + last_screen().text();
    return d;
}

std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* dir = std::getenv("PELLMARK_BIN_DIR");
    return std::string(dir && *dir ? dir : PELLMARK_BIN_DIR) + "/" + name;
}

// Lines before the first marker are dropped. A dump read while the program is still writing can
// end in a screen with too few rows, for which row() gives empty text.
std::vector<ScreenDump> parse_screen_dump(const std::string& text) {
    std::vector<ScreenDump> screens;
    std::istringstream in(text);
    std::string line;
    const std::string marker = "--- screen ";
    while (std::getline(in, line)) {
        if (line.rfind(marker, 0) == 0) {
            ScreenDump d;
            d.number = std::atoi(line.c_str() + marker.size());
            screens.push_back(std::move(d));
        } else if (!screens.empty()) {
            screens.back().rows.push_back(line);
        }
    }
    return screens;
}

// A failure before the child exists leaves exit_code at -1 and the reason in err; a child that
// cannot set itself up or exec ends with 127.
RunResult run_program(const RunRequest& request) {
    RunResult result;
    char scratch_template[] = "/tmp/pellmark-run-XXXXXX";
    if (mkdtemp(scratch_template) == nullptr) {
        result.err = "cannot make a scratch directory";
        return result;
    }
    std::string scratch = scratch_template;
    std::string keys_path, screen_path = scratch + "/screens.txt";
    if (request.keys) {
        keys_path = scratch + "/keys.txt";
        // The temporary stream is destroyed at the end of this statement, so the script is written
        // out and closed before the child starts.
        std::ofstream(keys_path, std::ios::binary) << *request.keys;
    }
    std::string out_path = scratch + "/stdout", err_path = scratch + "/stderr";
    std::string path = program_path(request.program);
    std::vector<std::string> env = child_environment(request, keys_path, screen_path);
    std::vector<std::string> args{path};
    args.insert(args.end(), request.args.begin(), request.args.end());

    // The pointers lead into args and env, which must stay unchanged until execve.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed a second time.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setsid();   // no controlling terminal: the program cannot reach ours
        // execve comes after this, so a relative program path is looked up from request.directory.
        if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) _exit(127);
        if (request.file_size_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(request.file_size_limit), static_cast<rlim_t>(request.file_size_limit)};
            // An ignored signal stays ignored across execve, so the program sees its write fail
            // instead of being killed. The limit covers the captured stdout and stderr files as
            // well.
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) {
        result.err = std::string("fork failed: ") + std::strerror(errno);
        std::filesystem::remove_all(scratch);
        return result;
    }
    int status = 0;
    const auto started = std::chrono::steady_clock::now();
    // kill_after_ms takes the place of the timeout: 250 beside a timeout of 60 gives 250 ms, while
    // 0 gives 60000 ms.
    const long deadline_ms = request.kill_after_ms > 0 ? request.kill_after_ms : request.timeout_seconds * 1000L;
    bool watched = !request.watch_screens;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // Each pass hands over the whole dump so far, not just the new screens.
        if (!watched) watched = request.watch_screens(parse_screen_dump(slurp(screen_path)));
        if (r < 0 && errno != EINTR) break;
        const auto waited = std::chrono::steady_clock::now() - started;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() >= deadline_ms ||
            (request.kill_when && request.kill_when())) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // A program that ended by itself just before the kill was not cut off.
            result.timed_out = !WIFEXITED(status);
            break;
        }
        // A kill at a chosen moment needs the finer step; a plain timeout can do with 5 ms.
        usleep(request.kill_after_ms > 0 || request.kill_when ? 1000 : 5000);
    }
    // A program ended by SIGKILL shows as 137 (128 + 9).
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    result.screens = parse_screen_dump(slurp(screen_path));
    std::filesystem::remove_all(scratch);
    return result;
}
