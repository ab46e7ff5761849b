// A program on a real terminal for end-to-end tests: a tmux server of its
// own with one 80 x 25 pane running a command, keys sent the way a user
// types them, and the pane captured as text (with or without its colours).
#pragma once

#include <string>

bool have_tmux();
std::string shell_quote(const std::string& s);
std::string run_capture(const std::string& command);

class TmuxSession {
public:
    // command runs in the pane through the shell; the pane stays when it ends.
    explicit TmuxSession(const std::string& command);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    std::string tmux(const std::string& args) const;
    void send(const std::string& keys) const;
    std::string capture() const;
    // With the escape sequences of the cells' colours and attributes.
    std::string capture_with_colours() const;
    // Waits until the pane shows the text (or 20 seconds have passed).
    bool wait_for_screen(const std::string& text) const;
    // Waits until the command has ended; its exit status, or -1.
    int wait_for_exit() const;

private:
    std::string socket_;
};
