// taskrun's command-line words: which word gives which value, and the
// values cut and padded as the run settings hold them.
#pragma once

#include <string>

struct CommandWords {
    int database = -1;   // "DB "
    int task_list = -1;  // "OP "
    int user = -1;       // "UI "
    int password = -1;   // "PW "
    int multi_user = -1; // "/N"
    bool company = false;  // "/C"
};

// Upper-cases every word in place and notes where each prefix stands; the
// last of several words with one prefix counts. The program's name is a
// word like any other.
CommandWords scan_command_line(int argc, char** argv);

// The value of a word with a three-character prefix: the rest of the word
// with every double quote removed.
std::string word_value(const char* word);

// Copies the values of the words found into the run settings: the database
// and task-list names blank-padded to 10, the user code as "%-3s ".
void take_command_line_values(const CommandWords& words, char** argv);
// The password word's value as "%-4s" into the run settings (taken first,
// so that the word can be wiped at once).
void take_password_word(const CommandWords& words, char** argv);

// Overwrites the values of every "PW " word in argv once they were read,
// so that the password no longer shows in the process list.
void wipe_password_words(int argc, char** argv);
