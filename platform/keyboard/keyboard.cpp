// The keyboard device: the script source, the terminal source (bytes read
// with poll and decoded here, with a short timeout that tells a lone Esc
// from the start of a sequence), and the dispatch of breaks (pending ones
// and those the key script holds).
#include "platform/keyboard/keyboard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/key_script.h"
#include "platform/keyboard/terminal_keys.h"

namespace {

// How long the rest of an escape sequence may take to arrive.
constexpr int kEscapeTimeoutMs = 25;

enum class Source { Unset, Script, Terminal };

struct KeyboardState {
    Source source = Source::Unset;
    std::deque<uint32_t> script;   // key codes or kScriptBreak
    std::string pending_bytes;     // terminal bytes not yet decoded
    std::deque<uint16_t> decoded;  // terminal keys decoded, not yet read
    bool unattended = false;       // no terminal and no key script
};

KeyboardState& kb() {
    static KeyboardState s;
    return s;
}

void load_script_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "key script %s cannot be read\n", path);
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    KeyScript script = parse_key_script(ss.str());
    if (!script.error.empty()) {
        std::fprintf(stderr, "%s\n", script.error.c_str());
        return;   // no keys: the program ends at its first read
    }
    kb().script.assign(script.keys.begin(), script.keys.end());
}

void ensure_source() {
    KeyboardState& s = kb();
    if (s.source != Source::Unset) return;
    console_start();
    if (console_kind() == ConsoleKind::Terminal) {
        s.source = Source::Terminal;
        return;
    }
    s.source = Source::Script;
    if (const char* path = std::getenv("PELLMARK_KEYS"); path && *path) load_script_file(path);
    else s.unattended = true;
}

// Reads what the terminal has (waiting up to timeout_ms for the first
// byte) and decodes whole keys into the queue.
void pump_terminal(int timeout_ms) {
    KeyboardState& s = kb();
    int fd = console_input_fd();
    if (fd < 0) return;
    console_take_resize();
    pollfd p{fd, POLLIN, 0};
    int wait = s.pending_bytes.empty() ? timeout_ms : kEscapeTimeoutMs;
    if (wait > 0) before_idle();
    if (poll(&p, 1, wait) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) s.pending_bytes.append(buf, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal went away: nothing more will come.
            s.source = Source::Script;
            s.script.clear();
            return;
        }
    }
    console_take_resize();
    bool more_may_come = true;
    while (!s.pending_bytes.empty()) {
        DecodedKey k = decode_terminal_key(s.pending_bytes, more_may_come);
        if (k.consumed == 0) {
            // Incomplete: wait briefly for the rest, then take it as it is.
            pollfd q{fd, POLLIN, 0};
            if (more_may_come && poll(&q, 1, kEscapeTimeoutMs) > 0) {
                char buf[64];
                ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    s.pending_bytes.append(buf, static_cast<size_t>(n));
                    continue;
                }
            }
            more_may_come = false;
            continue;
        }
        s.pending_bytes.erase(0, static_cast<size_t>(k.consumed));
        if (k.code == keys::kCtrlC) note_break_signal();
        else if (k.code != 0) s.decoded.push_back(k.code);
    }
}

bool terminal_ready(int timeout_ms) {
    if (kb().decoded.empty()) pump_terminal(timeout_ms);
    return !kb().decoded.empty();
}

}  // namespace

void dispatch_pending_break() {
    KeyboardState& s = kb();
    if (take_break_signal()) run_break_handler();
    while (s.source == Source::Script && !s.script.empty() && s.script.front() == kScriptBreak) {
        s.script.pop_front();
        run_break_handler();
    }
}

void end_of_key_script() {
    std::fflush(stdout);
    std::fputs("key script ended\n", stderr);
    std::exit(kKeyScriptEndedExit);
}

bool bios_key_ready() {
    ensure_source();
    dispatch_pending_break();
    console_refresh(false);
    if (kb().source == Source::Script) return !kb().script.empty();
    bool ready = terminal_ready(0);
    dispatch_pending_break();
    return ready || !kb().decoded.empty();
}

bool bios_peek_key(uint16_t* key) {
    if (!bios_key_ready()) return false;
    const KeyboardState& s = kb();
    if (s.source == Source::Script) {
        if (s.script.empty()) return false;
        *key = static_cast<uint16_t>(s.script.front());
    } else {
        *key = s.decoded.front();
    }
    return true;
}

bool bios_wait_key(int timeout_ms) {
    ensure_source();
    dispatch_pending_break();
    if (kb().source == Source::Script) return !kb().script.empty();
    console_refresh(true);
    bool ready = terminal_ready(timeout_ms);
    dispatch_pending_break();
    return ready || !kb().decoded.empty();
}

bool keyboard_unattended() {
    ensure_source();
    return kb().unattended;
}

bool keyboard_exhausted() {
    ensure_source();
    return kb().source == Source::Script && kb().script.empty();
}

uint16_t bios_read_key() {
    ensure_source();
    dispatch_pending_break();
    console_refresh(true);
    append_screen_dump();
    KeyboardState& s = kb();
    for (;;) {
        dispatch_pending_break();
        if (s.source == Source::Script) {
            if (s.script.empty()) end_of_key_script();
            uint32_t k = s.script.front();
            s.script.pop_front();
            if (k == kScriptBreak) {
                run_break_handler();
                continue;
            }
            return static_cast<uint16_t>(k);
        }
        if (!s.decoded.empty()) {
            uint16_t k = s.decoded.front();
            s.decoded.pop_front();
            return k;
        }
        console_refresh(true);
        pump_terminal(1000);
    }
}

bool keyboard_use_script(std::string_view script_text) {
    console_start_headless();
    KeyboardState& s = kb();
    s.source = Source::Script;
    s.unattended = false;
    s.decoded.clear();
    s.pending_bytes.clear();
    KeyScript script = parse_key_script(script_text);
    s.script.assign(script.keys.begin(), script.keys.end());
    if (!script.error.empty()) s.script.clear();
    return script.error.empty();
}

void keyboard_use_none() {
    keyboard_use_script("");
    kb().unattended = true;
}

int keyboard_keys_left() {
    ensure_source();
    return kb().source == Source::Script ? static_cast<int>(kb().script.size()) : -1;
}
