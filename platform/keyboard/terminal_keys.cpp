// Escape-sequence decoding. The parser reads CSI and SS3 sequences in
// their general form (parameters, modifiers, final byte) and looks the
// key up in the key table, so that no terminal's list is built in.
#include "platform/keyboard/terminal_keys.h"

#include "platform/keyboard/key_codes.h"
#include "platform/video/cp437.h"

namespace {

DecodedKey key(int consumed, uint16_t code) { return DecodedKey{consumed, code}; }

int modifiers_of(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// ESC [ ... : params up to a final byte 0x40..0x7E.
DecodedKey decode_csi(std::string_view b, bool more) {
    size_t i = 2;
    if (i < b.size() && b[i] == '[') {   // Linux console F1..F5: ESC [ [ A..E
        if (i + 1 >= b.size()) return key(more ? 0 : 3, 0);
        char f = b[i + 1];
        if (f >= 'A' && f <= 'E') return key(4, static_cast<uint16_t>(0x3B00 + ((f - 'A') << 8)));
        return key(4, 0);
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    for (; i < b.size(); ++i) {
        char c = b[i];
        if (c >= '0' && c <= '9') {
            if (count < 4 && params[count] < 1000) params[count] = params[count] * 10 + (c - '0');
        } else if (c == ';') {
            ++count;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: skip
        } else {
            break;
        }
    }
    if (i >= b.size()) return key(more ? 0 : static_cast<int>(b.size()), 0);
    char f = b[i];
    int used = static_cast<int>(i + 1);
    int mods = modifiers_of(count >= 1 ? params[1] : 0);
    switch (f) {
        case '~': return key(used, key_for_tilde(params[0], mods));
        case '^': return key(used, key_for_tilde(params[0], kModCtrl));    // rxvt
        case '$': return key(used, key_for_tilde(params[0], kModShift));   // rxvt
        case '@': return key(used, key_for_tilde(params[0], kModCtrl));
        case 'Z': return key(used, keys::kShiftTab);
        default:
            return key(used, f >= 0x40 && f <= 0x7E ? key_for_final(f, mods) : 0);
    }
}

// ESC O [modifier digit] final.
DecodedKey decode_ss3(std::string_view b, bool more) {
    size_t i = 2;
    int mods = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        mods = modifiers_of(b[i] - '0');
        ++i;
    }
    if (i >= b.size()) return key(more ? 0 : static_cast<int>(b.size()), 0);
    char f = b[i];
    int used = static_cast<int>(i + 1);
    if (f == 'M') return key(used, keys::kEnter);   // keypad Enter
    return key(used, key_for_final(f, mods));
}

DecodedKey decode_escape(std::string_view b, bool more) {
    if (b.size() == 1) return more ? key(0, 0) : key(1, keys::kEsc);
    char c = b[1];
    if (c == '[') return decode_csi(b, more);
    if (c == 'O') {
        if (b.size() == 2) return more ? key(0, 0) : key(2, alt_key_for_char('O'));
        return decode_ss3(b, more);
    }
    uint16_t alt = alt_key_for_char(c);
    if (alt) return key(2, alt);
    return key(1, keys::kEsc);   // ESC then something else: Esc, the rest is read next
}

}  // namespace

DecodedKey decode_terminal_key(std::string_view b, bool more) {
    if (b.empty()) return key(0, 0);
    auto c = static_cast<unsigned char>(b[0]);
    if (c == 0x1B) return decode_escape(b, more);
    if (c == 0x7F || c == 0x08) return key(1, keys::kBackspace);
    if (c == '\r' || c == '\n') return key(1, keys::kEnter);
    if (c == 0) return key(1, 0);
    if (c < 0x80) return key(1, c);
    char32_t cp = 0;
    int len = decode_utf8(b, &cp);
    if (len == 0) {
        // Not UTF-8: an incomplete lead byte waits, anything else is taken
        // as a code-page byte (terminals in a non-UTF-8 locale).
        int want = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (more && want > 1 && static_cast<int>(b.size()) < want) return key(0, 0);
        return key(1, c);
    }
    int byte = unicode_to_cp437(cp);
    return key(len, byte > 0 ? static_cast<uint16_t>(byte) : 0);
}
