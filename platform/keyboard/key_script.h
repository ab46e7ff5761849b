// Key scripts (PELLMARK_KEYS): white-space separated tokens, each a key
// name of the key table, a double-quoted text typed one character a key
// (UTF-8 in the file, CP437 keys; \" and \\ inside), a 0x3B00-style code,
// or Break (the break signal, as Ctrl-Break). '#' starts a comment line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The break signal in a script; never a key code a program sees.
constexpr uint32_t kScriptBreak = 0x10000;

struct KeyScript {
    std::vector<uint32_t> keys;   // key codes, or kScriptBreak
    std::string error;            // empty when the script parsed
};

KeyScript parse_key_script(std::string_view text);
