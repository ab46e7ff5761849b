// Running a DOS command: the one way the programs start another program.
// It saves the screen, asks for a command when none is given, closes the
// record-manager files 3 to 19 around the command and reopens them into
// their old slots, hands the terminal to the command and takes it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What run_dos_command came to. The command's own exit code is not
// reported; a command that could not be started is shown and answered.
constexpr int kDosCommandDone = 0;        // ran, or nothing was to run
constexpr int kDosCommandNotStarted = 1;  // no command processor, the start failed, or the command
                                          // is longer than its buffer (cut, it would be another command)

constexpr int kDosCommandChars = 80;           // taskrun and the other programs
constexpr int kCompdeskDosCommandChars = 66;   // compdesk
constexpr int kTypedCommandChars = 49;         // a command typed at the prompt

// taskrun's form. command empty or null: the user is asked for one.
// directory, when given, is made current for a swapped command only.
int run_dos_command(const char* command, const char* directory);
// compdesk's form: the record manager is reset around a swapped command,
// and a nonzero stop flag stops it and loads it again with "btrieve >NUL".
int run_dos_command(const char* command, const char* directory, int stop_flag);

// compdesk's form for a program at a path the caller has checked: started
// directly with its arguments as separate words (no command processor
// reads them), the record manager stopped around it when stop_flag is set.
int run_dos_program(const char* program, const std::vector<std::string>& arguments, int stop_flag);

// Operation 25 (stop) with no file, key or buffer; the status.
int16_t stop_record_manager();

// One of the commands that run with the program in memory ("DIR ", "DEL ",
// "REN ", "TIME", "TYPE", "DATE", "ERASE", "XCOPY", "COPY "), any case.
bool is_internal_dos_command(const char* command);
