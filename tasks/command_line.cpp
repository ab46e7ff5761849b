// Reading taskrun's command line into the run settings.
#include "tasks/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lib/settings/run_settings.h"
#include "platform/dos/secret_file.h"

namespace {

struct Prefix {
    const char* text;
    int CommandWords::*slot;
};

const Prefix kPrefixes[] = {
    {"DB ", &CommandWords::database}, {"OP ", &CommandWords::task_list},
    {"UI ", &CommandWords::user},     {"PW ", &CommandWords::password},
    {"/N", &CommandWords::multi_user},
};

// The value cut to `width` and blank-padded to `pad` characters.
void put_value(char* out, size_t size, const std::string& value, int width, int pad) {
    std::snprintf(out, size, "%-*.*s", pad, width, value.c_str());
}

}  // namespace

CommandWords scan_command_line(int argc, char** argv) {
    CommandWords words;
    // The program's own name is a Linux path here ("/usr/local/bin/..."),
    // never the drive-letter path DOS gave, so it could read as "/C" or
    // "/N": it is upper-cased like the others but never taken for a word.
    for (int i = 0; i < argc; ++i) {
        for (char* c = argv[i]; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        if (i == 0) continue;
        for (const Prefix& p : kPrefixes)
            if (std::strncmp(argv[i], p.text, std::strlen(p.text)) == 0) words.*p.slot = i;
        if (std::strncmp(argv[i], "/C", 2) == 0) words.company = true;
    }
    return words;
}

std::string word_value(const char* word) {
    std::string v;
    for (const char* c = word + (std::strlen(word) >= 3 ? 3 : std::strlen(word)); *c; ++c)
        if (*c != '"') v += *c;
    return v;
}

void take_command_line_values(const CommandWords& words, char** argv) {
    RunSettings& rs = run_settings();
    if (words.database >= 0)
        put_value(rs.database_name, sizeof rs.database_name, word_value(argv[words.database]), 10, 10);
    if (words.task_list >= 0)
        put_value(rs.task_list_name, sizeof rs.task_list_name, word_value(argv[words.task_list]), 10, 10);
    if (words.user >= 0) {
        char id[4];
        put_value(id, sizeof id, word_value(argv[words.user]), 3, 3);
        std::snprintf(rs.user_code, sizeof rs.user_code, "%s ", id);
    }
}

void take_password_word(const CommandWords& words, char** argv) {
    if (words.password >= 0)
        put_value(run_settings().password, sizeof run_settings().password, word_value(argv[words.password]), 4, 4);
}

void wipe_password_words(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "PW ", 3) == 0) dos::wipe_secret(argv[i] + 3, std::strlen(argv[i] + 3));
}
