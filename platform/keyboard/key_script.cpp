// Key-script parsing. A bad token stops the parse with a message naming
// it; the program then ends as if the keys had run out, so a typo in a
// test never turns into invented keys.
#include "platform/keyboard/key_script.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

#include "platform/keyboard/key_codes.h"
#include "platform/video/cp437.h"

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads a quoted text starting after the opening quote; returns false when
// it is not closed.
bool read_quoted(std::string_view text, size_t& i, std::string& out) {
    while (i < text.size()) {
        char c = text[i++];
        if (c == '"') return true;
        if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) c = text[i++];
        out += c;
    }
    return false;
}

bool parse_code(std::string_view token, uint32_t* code) {
    if (token.size() < 3 || token.size() > 6 || token[0] != '0' || (token[1] != 'x' && token[1] != 'X'))
        return false;
    uint32_t v = 0;
    for (size_t i = 2; i < token.size(); ++i) {
        char c = token[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                      : (std::tolower(c) - 'a' + 10));
    }
    if (v == 0) return false;   // 0 is no key
    *code = v;
    return true;
}

}  // namespace

KeyScript parse_key_script(std::string_view text) {
    KeyScript script;
    size_t i = 0;
    while (i < text.size()) {
        if (is_space(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (text[i] == '"') {
            ++i;
            std::string quoted;
            if (!read_quoted(text, i, quoted)) {
                script.error = "key script: unclosed quote";
                return script;
            }
            for (unsigned char b : utf8_to_cp437(quoted)) script.keys.push_back(b);
            continue;
        }
        size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        std::string_view token = text.substr(start, i - start);
        uint16_t code = 0;
        uint32_t raw = 0;
        if (token.size() == 5 && strncasecmp(token.data(), "Break", 5) == 0) {
            script.keys.push_back(kScriptBreak);
        } else if (key_code_from_name(token, &code)) {
            script.keys.push_back(code);
        } else if (parse_code(token, &raw)) {
            script.keys.push_back(raw);
        } else {
            script.error = "key script: unknown key '" + std::string(token) + "'";
            return script;
        }
    }
    return script;
}
