// Terminal input to BIOS key codes: decodes the bytes a terminal sends
// (xterm, tmux/screen, VT220 and Linux-console escape sequences, UTF-8
// characters) one key at a time.
#pragma once

#include <cstdint>
#include <string_view>

struct DecodedKey {
    int consumed = 0;     // bytes used; 0 means the key is not complete yet
    uint16_t code = 0;    // 0 when the bytes make no key (they are dropped)
};

// Decodes the key at the front of bytes. With more_may_come set, an ESC
// or a sequence that could still grow waits for more bytes; without it
// (the short escape timeout has passed) a lone ESC is the Esc key.
DecodedKey decode_terminal_key(std::string_view bytes, bool more_may_come);
