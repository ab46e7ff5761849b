// tmux driven through its command line, one server per session.
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
// Runs a command in an 80 by 25 tmux pane and reads the screen back as text. Each call starts a
// tmux client through the shell, and the socket name made from the process id and this counter
// keeps sessions apart. Waiting is done by polling.
int g_sessions = 0;
}

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string run_capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TmuxSession::TmuxSession(const std::string& command)
    : socket_("pellmark-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_sessions)) {
    tmux("new-session -d -s p -x 80 -y 25 " + shell_quote(command));
    // Keeps the pane after the command ends, so that its last screen and exit status can still be
    // read.
    tmux("set-option -t p remain-on-exit on");
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

std::string TmuxSession::tmux(const std::string& args) const {
    return run_capture("tmux -u -L " + socket_ + " " + args + " 2>/dev/null");
}

// The keys pass through the shell as they are, so a caller quotes text with blanks or special
// characters.
void TmuxSession::send(const std::string& keys) const { tmux("send-keys -t p " + keys); }

std::string TmuxSession::capture() const { return tmux("capture-pane -p -t p"); }

std::string TmuxSession::capture_with_colours() const { return tmux("capture-pane -p -e -t p"); }

bool TmuxSession::wait_for_screen(const std::string& text) const {
    for (int i = 0; i < 2000; ++i) {
        if (capture().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Gives -1 when the command is still running after 2000 polls, at least 20 seconds.
int TmuxSession::wait_for_exit() const {
    for (int i = 0; i < 2000; ++i) {
        if (tmux("display-message -p -t p '#{pane_dead}'").find('1') != std::string::npos)
            return std::atoi(tmux("display-message -p -t p '#{pane_dead_status}'").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}
