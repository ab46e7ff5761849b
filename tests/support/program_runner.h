// Runs a built program for an end-to-end test: in a given directory, with
// a key script (PELLMARK_KEYS) and extra environment, capturing its exit
// code, standard output and error, and the screens it dumped
// (PELLMARK_SCREEN) parsed into rows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One dumped screen: 25 rows of UTF-8 text, 80 characters each.
struct ScreenDump {
    int number = 0;
    std::vector<std::string> rows;

    // The row's text, or "" for a row that is not there.
    const std::string& row(int r) const;
    // count characters of a row from column (characters, not bytes).
    std::string cells(int r, int column, int count) const;
    // The row with trailing blanks removed.
    std::string trimmed(int r) const;
    bool contains(std::string_view text) const;
    // All rows joined with newlines (for failure messages).
    std::string text() const;
};

struct RunRequest {
    std::string program;                // a name in PELLMARK_BIN_DIR, or a path with '/'
    std::vector<std::string> args;
    std::string directory;              // where it runs; empty: the current directory
    std::optional<std::string> keys;    // the key script's text; none: headless, no keys
    std::vector<std::pair<std::string, std::string>> env;   // added or replaced
    int timeout_seconds = 60;
    int kill_after_ms = 0;              // > 0: killed (SIGKILL) after this long, when still running
    // > 0: no file the program writes may grow past this many bytes (a
    // write beyond fails as on a full disk; SIGXFSZ is ignored).
    long file_size_limit = 0;
    // Where the program's clock starts ("2024-05-06 12:00:00", local time,
    // through libfaketime); it then runs on from there. Empty: the real clock.
    std::string faketime;
    // Called while the program runs with the screens it has dumped so far
    // (parsed), until it returns true: a second station acts on what the
    // program has shown.
    std::function<bool(const std::vector<ScreenDump>&)> watch_screens;
    // Polled every millisecond while the program runs: true kills it
    // (SIGKILL, reported as timed out), as kill_after_ms does.
    std::function<bool()> kill_when;
};

struct RunResult {
    int exit_code = -1;       // the exit code, or 128 + signal
    bool timed_out = false;   // killed after the timeout (or kill_after_ms)
    std::string out;
    std::string err;
    std::vector<ScreenDump> screens;

    // The last screen dumped (an empty dump when there were none).
    const ScreenDump& last_screen() const;
    // What a failing check should show.
    std::string describe() const;
};

std::string program_path(const std::string& name);
RunResult run_program(const RunRequest& request);
std::vector<ScreenDump> parse_screen_dump(const std::string& text);
