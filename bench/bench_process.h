// What the benchmarks share: the generator of their offices (the same
// office on every run), the run of one case in a process of its own with
// its wall time, CPU time and peak memory, and the samples of several runs
// summed up as min and median.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

struct Random {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

struct Outcome {
    double ms;       // wall
    double cpu_ms;   // user and system
    long peak_kb;    // the measured program's own peak resident memory
    int status;
};

// The runs of one case on one side.
constexpr int kSamples = 5;

// VmHWM of a process, from /proc; -1 when it cannot be read.
inline long peak_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Runs the program with its standard output in `out` ("": /dev/null). The
// peak memory is read as the program exits (it is traced only to stop it
// there): the rusage of a forked child would count the benchmark's own
// pages, which the child held until its exec.
inline Outcome run_process(const std::vector<std::string>& args, const std::string& out = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    long peak = -1;
    bool traced = true;
    for (;;) {
        if (wait4(pid, &status, 0, &usage) != pid) break;
        if (!WIFSTOPPED(status)) break;
        int signal = 0;
        if (WSTOPSIG(status) == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            peak = peak_of(pid);
        } else if (WSTOPSIG(status) == SIGTRAP && traced) {
            traced = false;   // the stop at exec: from here on, only the exit
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
        } else {
            signal = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return {ms, cpu, peak, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Several runs of one case on one side.
struct Sampled {
    std::vector<Outcome> runs;
    bool failed() const {
        return std::any_of(runs.begin(), runs.end(), [](const Outcome& o) { return o.status != 0; });
    }
    template <typename Field>
    double min(Field f) const {
        double m = f(runs.front());
        for (const Outcome& o : runs) m = std::min(m, f(o));
        return m;
    }
    template <typename Field>
    double median(Field f) const {
        std::vector<double> v;
        for (const Outcome& o : runs) v.push_back(f(o));
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double wall_min() const { return min([](const Outcome& o) { return o.ms; }); }
    double wall_median() const { return median([](const Outcome& o) { return o.ms; }); }
    double cpu_min() const { return min([](const Outcome& o) { return o.cpu_ms; }); }
    double cpu_median() const { return median([](const Outcome& o) { return o.cpu_ms; }); }
    long peak_kb() const {
        long m = -1;
        for (const Outcome& o : runs) m = std::max(m, o.peak_kb);
        return m;
    }
};

// The header and one line of a case: both sides' wall and CPU time (min and
// median of their samples), the ratio of the medians and each side's peak.
inline void print_sample_header(const char* what) {
    std::printf("%-9s %-26s %-6s %9s %9s %9s %9s %6s %6s %9s\n", "contacts", what, "side", "wall min", "wall med",
                "cpu min", "cpu med", "wall x", "cpu x", "peak KB");
}

inline void print_samples(int contacts, const char* label, const Sampled& ours, const Sampled& peer,
                          const std::string& note = "") {
    std::printf("%-9d %-26s %-6s %9.0f %9.0f %9.0f %9.0f %6.2f %6.2f %9ld%s\n", contacts, label, "ours",
                ours.wall_min(), ours.wall_median(), ours.cpu_min(), ours.cpu_median(),
                ours.wall_median() / peer.wall_median(), ours.cpu_median() / peer.cpu_median(), ours.peak_kb(),
                ours.failed() || peer.failed() ? "  (a run failed)" : note.c_str());
    std::printf("%-9s %-26s %-6s %9.0f %9.0f %9.0f %9.0f %6s %6s %9ld\n", "", "", "sqlite", peer.wall_min(),
                peer.wall_median(), peer.cpu_min(), peer.cpu_median(), "", "", peer.peak_kb());
}
