// Splitting DOS command lines and mapping their path arguments; see the
// header. Quotes only group words: DOS itself passes the tail as typed.
#include "platform/commands/dos_command_line.h"

#include <strings.h>

#include <cctype>

#include "platform/dos/path_mapping.h"

namespace dos {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads one word from text at *i (quotes group, removed).
std::string take_word(std::string_view text, size_t* i) {
    std::string word;
    bool quoted = false;
    while (*i < text.size()) {
        char c = text[*i];
        if (c == '"') {
            quoted = !quoted;
            ++*i;
            continue;
        }
        if (!quoted && (blank(c) || c == '<' || c == '>')) break;
        word += c;
        ++*i;
    }
    return word;
}

}  // namespace

CommandLine split_command_line(std::string_view text) {
    CommandLine line;
    size_t i = 0;
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        std::string* target = nullptr;
        if (text[i] == '<') {
            target = &line.input;
            ++i;
        } else if (text[i] == '>') {
            target = &line.output;
            line.append_output = i + 1 < text.size() && text[i + 1] == '>';
            i += line.append_output ? 2 : 1;
        }
        if (target) {
            while (i < text.size() && blank(text[i])) ++i;
            *target = take_word(text, &i);
            continue;
        }
        line.words.push_back(take_word(text, &i));
    }
    return line;
}

bool is_switch(std::string_view word) {
    if (word.size() < 2 || word.size() > 3 || word[0] != '/') return false;
    for (size_t k = 1; k < word.size(); ++k)
        if (!std::isalnum(static_cast<unsigned char>(word[k]))) return false;
    return true;
}

}  // namespace dos
