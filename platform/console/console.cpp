// Console life: choosing the front end, drawing on demand, the screen
// dump, and restoring the terminal at exit and on terminating signals.
#include "platform/console/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/clock/clock.h"
#include "platform/video/cp437.h"
#include "platform/video/terminal_screen.h"
#include "platform/video/text_screen.h"

namespace {

ConsoleKind g_kind = ConsoleKind::NotStarted;
BreakHandler g_break_handler = nullptr;
// Set in signal handlers and read in the normal flow, hence volatile sig_atomic_t, as for
// g_resized.
volatile sig_atomic_t g_break_pending = 0;
// Set once by console_stop and never cleared; from then on drawing stops and messages go straight
// to standard error.
bool g_stopped = false;
int g_dump_count = 0;
int g_tones = 0;
int64_t g_last_draw_ms = 0;
volatile sig_atomic_t g_resized = 0;
constexpr int64_t kDrawInterval = 40;
// What tell_on_stderr kept while the terminal held the screen.
std::vector<std::string> g_told_later;

// The pointer itself is volatile because on_terminate reads it inside a signal handler.
void (*volatile g_terminate_cleanup)() = nullptr;

void on_terminate(int sig) {
    console_emergency_restore();
    if (g_terminate_cleanup != nullptr) g_terminate_cleanup();
    // The signal is blocked while its handler runs, so the raised one takes effect on return and
    // the parent process sees a death by that signal.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// With a handler installed this only leaves a note, to be collected by take_break_signal and acted
// on through run_break_handler outside the signal. Otherwise the program ends here.
void on_interrupt(int sig) {
    if (g_break_handler != nullptr) {
        g_break_pending = 1;
        return;
    }
    on_terminate(sig);
}

void default_break() {
    console_emergency_restore();
    if (g_terminate_cleanup != nullptr) g_terminate_cleanup();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    // Reached only if the raised SIGINT did not end the process, for instance because it is
    // blocked; 130 is 128 + 2.
    std::_Exit(130);
}

void on_resize(int) { g_resized = 1; }

void install_signal(int sig, void (*fn)(int)) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;   // poll and sleeps still wake up (Linux never restarts them)
    sigaction(sig, &sa, nullptr);
}

void at_exit() { console_stop(); }

void start(ConsoleKind kind) {
    g_kind = kind;
    // A terminal that cannot be opened falls back to headless, so later code must test g_kind and
    // not the kind asked for.
    if (kind == ConsoleKind::Terminal && !terminal_open()) g_kind = ConsoleKind::Headless;
    // Installed after terminal_open, so these replace any handlers it set for the same signals.
    install_signal(SIGTERM, on_terminate);
    install_signal(SIGHUP, on_terminate);
    install_signal(SIGINT, on_interrupt);
    if (g_kind == ConsoleKind::Terminal) install_signal(SIGWINCH, on_resize);
    std::atexit(at_exit);
}

}  // namespace

void console_start() {
    if (g_kind != ConsoleKind::NotStarted) return;
    const char* keys = std::getenv("PELLMARK_KEYS");
    // An empty PELLMARK_KEYS counts as unset.
    bool scripted = keys != nullptr && *keys != 0;
    bool terminal = !scripted && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    start(terminal ? ConsoleKind::Terminal : ConsoleKind::Headless);
}

void console_start_headless() {
    if (g_kind == ConsoleKind::NotStarted) start(ConsoleKind::Headless);
}

ConsoleKind console_kind() { return g_kind; }

void console_refresh(bool force) {
    if (g_kind != ConsoleKind::Terminal || g_stopped) return;
    int64_t now = monotonic_ms();
    // A skipped draw leaves the time stamp alone, so steady polling still draws once 40 ms have
    // passed since the last draw. A forced draw restarts the interval.
    if (!force && now - g_last_draw_ms < kDrawInterval) return;
    g_last_draw_ms = now;
    terminal_draw(false);
}

void console_redraw() {
    if (g_kind == ConsoleKind::Terminal && !g_stopped) terminal_draw(true);
}

void console_suspend() {
    if (g_kind == ConsoleKind::Terminal) terminal_suspend();
}

void console_resume() {
    if (g_kind == ConsoleKind::Terminal) terminal_resume();
}

void console_stop() {
    if (g_stopped || g_kind == ConsoleKind::NotStarted) return;
    // Set first, so that an explicit call followed by the one at exit dumps the screen and closes
    // the terminal once.
    g_stopped = true;
    append_screen_dump();
    if (g_kind == ConsoleKind::Terminal) {
        terminal_draw(false);
        terminal_close();
    }
    // Must follow terminal_close, or the kept lines would be written over the screen.
    for (const std::string& line : g_told_later) std::fputs(line.c_str(), stderr);
    g_told_later.clear();
}

namespace {
// Copied before main runs: the programs upper-case their argument words in place.
const std::string g_program_name = program_invocation_short_name;
}  // namespace

const char* program_name() { return g_program_name.c_str(); }

void tell_on_stderr(const char* text) {
    std::string line = std::string(program_name()) + ": " + (text ? text : "") + "\n";
    if (g_kind == ConsoleKind::Terminal && !g_stopped) {
        g_told_later.push_back(std::move(line));
        return;
    }
    // Keeps earlier standard output ahead of this line when both go to the same place.
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
}

void console_tone(int, int) {
    ++g_tones;
    if (g_kind == ConsoleKind::Terminal) terminal_bell();
}

int console_tone_count() { return g_tones; }

void append_screen_dump() {
    const char* path = std::getenv("PELLMARK_SCREEN");
    if (path == nullptr || *path == 0) return;
    // The number rises only when a dump is really made, so the first one is "--- screen 1".
    std::string text = "--- screen " + std::to_string(++g_dump_count) + "\n";
    const uint16_t* cells = screen_cells();
    for (int r = 0; r < kScreenRows; ++r) {
        // Cells lie row by row. The low byte is the CP437 character; the high byte is masked off
        // and does not reach the dump.
        for (int c = 0; c < kScreenColumns; ++c)
            append_utf8(text, cp437_to_unicode(static_cast<uint8_t>(cells[r * kScreenColumns + c] & 0xFF)));
        text += '\n';
    }
    if (FILE* f = std::fopen(path, "ab")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// -1 also after the stop, so callers no longer wait on a terminal that was given back.
int console_input_fd() { return g_kind == ConsoleKind::Terminal && !g_stopped ? STDIN_FILENO : -1; }

bool console_take_resize() {
    if (!g_resized) return false;
    // Cleared before the resize work, so a signal arriving meanwhile is kept for the next call.
    g_resized = 0;
    if (g_kind == ConsoleKind::Terminal) terminal_resize();
    return true;
}

void console_emergency_restore() {
    if (g_kind == ConsoleKind::Terminal) terminal_emergency_restore();
}

void set_break_handler(BreakHandler handler) { g_break_handler = handler; }

void set_terminate_cleanup(void (*cleanup)()) { g_terminate_cleanup = cleanup; }

bool break_handler_installed() { return g_break_handler != nullptr; }

void note_break_signal() { g_break_pending = 1; }

// Reports a break once; several signals before the call merge into one.
bool take_break_signal() {
    if (!g_break_pending) return false;
    g_break_pending = 0;
    return true;
}

void run_break_handler() {
    if (g_break_handler) g_break_handler();
    else default_break();
}
