// The key table. Each extended key has one row with its four variants;
// names with modifiers are built from the row, so a name and its code
// cannot drift apart between scripts and the terminal.
#include "platform/keyboard/key_codes.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Translates between key names, 16-bit key codes and the endings of terminal escape sequences, all
// from the constant tables below. Extended keys carry a scan code in the high byte and zero in the
// low byte; other keys are their character or control code. key_code_from_name and key_name go
// between names and codes. key_for_final and key_for_tilde find a row by its sequence ending and
// let variant() choose the code for the modifiers held.
struct ExtendedKey {
    const char* name;
    uint16_t plain, shift, ctrl, alt;
    char final_char;   // CSI/SS3 final, 0 when none
    int tilde;         // CSI n ~ number, 0 when none
    int tilde2;        // a second number some terminals send
};

// The rows from Up to PgDn repeat the plain code under shift, so Shift-Up and Up are one code,
// which key_name shows as Up.
const ExtendedKey kExtended[] = {
    {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800, 'P', 11, 0},
    {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900, 'Q', 12, 0},
    {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00, 'R', 13, 0},
    {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00, 'S', 14, 0},
    {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00, 0, 15, 0},
    {"F6", 0x4000, 0x5900, 0x6300, 0x6D00, 0, 17, 0},
    {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00, 0, 18, 0},
    {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00, 0, 19, 0},
    {"F9", 0x4300, 0x5C00, 0x6600, 0x7000, 0, 20, 0},
    {"F10", 0x4400, 0x5D00, 0x6700, 0x7100, 0, 21, 0},
    {"F11", 0x8500, 0x8700, 0x8900, 0x8B00, 0, 23, 0},
    {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00, 0, 24, 0},
    {"Up", 0x4800, 0x4800, 0x8D00, 0x9800, 'A', 0, 0},
    {"Down", 0x5000, 0x5000, 0x9100, 0xA000, 'B', 0, 0},
    {"Right", 0x4D00, 0x4D00, 0x7400, 0x9D00, 'C', 0, 0},
    {"Left", 0x4B00, 0x4B00, 0x7300, 0x9B00, 'D', 0, 0},
    {"Home", 0x4700, 0x4700, 0x7700, 0x9700, 'H', 1, 7},
    {"End", 0x4F00, 0x4F00, 0x7500, 0x9F00, 'F', 4, 8},
    {"Ins", 0x5200, 0x5200, 0x9200, 0xA200, 0, 2, 0},
    {"Del", 0x5300, 0x5300, 0x9300, 0xA300, 0, 3, 0},
    {"PgUp", 0x4900, 0x4900, 0x8400, 0x9900, 0, 5, 0},
    {"PgDn", 0x5100, 0x5100, 0x7600, 0xA100, 0, 6, 0},
};

struct NamedKey {
    const char* name;
    uint16_t code;
};

// Plain keys.
const NamedKey kNamed[] = {
    {"Enter", 13}, {"Esc", 27}, {"Tab", 9}, {"Shift-Tab", 0x0F00}, {"Backspace", 8}, {"Space", 32},
};
// Other spellings scripts may use; names are always shown as above.
const NamedKey kAliases[] = {
    {"Escape", 27},     {"Return", 13},      {"BS", 8},         {"Insert", 0x5200},
    {"Delete", 0x5300}, {"PageUp", 0x4900},  {"PageDown", 0x5100},
};

// Alt-letter scan codes, A to Z.
const uint8_t kAltLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// One modifier wins, Ctrl before Alt before Shift: F1 with Ctrl and Shift gives 0x5E00.
uint16_t variant(const ExtendedKey& k, int modifiers) {
    if (modifiers & kModCtrl) return k.ctrl;
    if (modifiers & kModAlt) return k.alt;
    if (modifiers & kModShift) return k.shift;
    return k.plain;
}

// *rest is written only on a match, so the caller's value survives a failed test and a name
// without a prefix is cut by 0.
bool starts_with_nocase(std::string_view s, const char* prefix, size_t* rest) {
    size_t n = std::strlen(prefix);
    if (s.size() < n || strncasecmp(s.data(), prefix, n) != 0) return false;
    *rest = n;
    return true;
}

bool equal_nocase(std::string_view a, const char* b) {
    // The length test comes first, so "En" does not pass for "Enter", and the bounded compare
    // needs no NUL at the end of the view.
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

}  // namespace

uint16_t alt_key_for_char(char c) {
    auto u = static_cast<unsigned char>(c);
    // Both 'a' and 'A' take the first table entry, 0x1E, and give 0x1E00.
    if (std::isalpha(u)) return static_cast<uint16_t>(kAltLetter[std::toupper(u) - 'A'] << 8);
    // The digits run from 0x7800 for '1' to 0x8000 for '9'; '0' follows '9' at 0x8100, so it
    // cannot share the formula.
    if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0') return 0x8100;
    return 0;
}

bool key_code_from_name(std::string_view name, uint16_t* code) {
    // Whole names are tried before any prefix is cut: Shift-Tab has its own code here, and Tab has
    // no row in kExtended to find it by.
    for (const auto& k : kNamed)
        if (equal_nocase(name, k.name)) return *code = k.code, true;
    for (const auto& k : kAliases)
        if (equal_nocase(name, k.name)) return *code = k.code, true;
    int modifiers = 0;
    size_t skip = 0;
    std::string_view base = name;
    // One prefix at most is taken: Ctrl-Alt-F1 leaves "Alt-F1" as the base, which matches no row,
    // and the name is refused.
    if (starts_with_nocase(base, "Shift-", &skip)) modifiers = kModShift;
    else if (starts_with_nocase(base, "Ctrl-", &skip)) modifiers = kModCtrl;
    else if (starts_with_nocase(base, "Alt-", &skip)) modifiers = kModAlt;
    base.remove_prefix(skip);
    for (const auto& k : kExtended)
        if (equal_nocase(base, k.name)) return *code = variant(k, modifiers), true;
    if (base.size() == 1 && modifiers == kModAlt) {
        uint16_t c = alt_key_for_char(base[0]);
        if (c) return *code = c, true;
    }
    // Letters map to their control codes whatever their case: Ctrl-A is 1 and Ctrl-Z is 26.
    if (base.size() == 1 && modifiers == kModCtrl && std::isalpha(static_cast<unsigned char>(base[0]))) {
        *code = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(base[0])) - 'A' + 1);
        return true;
    }
    // *code is left as it was; a lone character without a prefix is not a key name here.
    return false;
}

std::string key_name(uint16_t code) {
    // These names come first because codes overlap: 13 is also Ctrl-M and 9 is also Ctrl-I, but
    // they are shown as Enter and Tab.
    for (const auto& k : kNamed)
        if (k.code == code) return k.name;
    static const char* const kPrefixes[4] = {"", "Shift-", "Ctrl-", "Alt-"};
    for (const auto& k : kExtended) {
        const uint16_t codes[4] = {k.plain, k.shift, k.ctrl, k.alt};
        // Plain is compared first, so a code shared by two variants gets the name without a
        // prefix.
        for (int v = 0; v < 4; ++v)
            if (codes[v] == code) return std::string(kPrefixes[v]) + k.name;
    }
    for (int i = 0; i < 26; ++i)
        if (code == static_cast<uint16_t>(kAltLetter[i] << 8)) return std::string("Alt-") + char('A' + i);
    for (char d = '0'; d <= '9'; ++d)
        if (code == alt_key_for_char(d)) return std::string("Alt-") + d;
    if (code >= 1 && code <= 26) return std::string("Ctrl-") + char('A' + code - 1);
    if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
    char buf[8];
    // Four hex digits hold any 16-bit code, so the text is six characters and its NUL fits in buf.
    std::snprintf(buf, sizeof buf, "0x%04X", code);
    return buf;
}

// 'A' with kModCtrl finds the Up row and gives 0x8D00; a final that no row has gives 0.
uint16_t key_for_final(char final_char, int modifiers) {
    for (const auto& k : kExtended)
        if (k.final_char == final_char) return variant(k, modifiers);
    return 0;
}

uint16_t key_for_tilde(int number, int modifiers) {
    // Zero marks an unused number in the table, so without the test a number of 0 would match F1
    // through its tilde2. Both 1 and 7 find Home.
    for (const auto& k : kExtended)
        if (number != 0 && (k.tilde == number || k.tilde2 == number)) return variant(k, modifiers);
    return 0;
}
