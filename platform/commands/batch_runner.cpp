// Batch files line by line: echo switches and remarks are passed over,
// the internal commands go to their table, every other line is a program
// found by name on the current directory and PATH.
#include "platform/commands/batch_runner.h"

#include <strings.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/commands/dos_command_line.h"
#include "platform/commands/internal_commands.h"
#include "platform/commands/process_spawn.h"
#include "platform/commands/program_search.h"

namespace dos {
namespace {

// Reads a batch file whole, cuts it into lines and runs them in order. Running a file and running
// a line call each other: a line that resolves to another batch file runs that file and sets
// handed_over, which ends the calling loop. The outcomes of the lines are folded into one for the
// file, where the first failure takes precedence over later successes.
constexpr char kCtrlZ = 0x1A;

bool word_is(const std::string& w, const char* name) { return strcasecmp(w.c_str(), name) == 0; }

// Lines that do nothing here: "echo off", "echo on", "rem ...".
bool is_quiet_line(const CommandLine& line) {
    if (word_is(line.words[0], "REM")) return true;
    // ECHO is passed over only with exactly one argument, ON or OFF; with other text it goes on to
    // the later checks in run_batch_line.
    return word_is(line.words[0], "ECHO") && line.words.size() == 2 &&
           (word_is(line.words[1], "OFF") || word_is(line.words[1], "ON"));
}

}  // namespace

std::vector<std::string> dos_text_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;
    for (char c : bytes) {
        if (c == kCtrlZ) break;
        if (c == '\n') {
            if (!current.empty() && current.back() == '\r') current.pop_back();
            lines.push_back(current);
            current.clear();
            pending = false;
            continue;
        }
        current += c;
        pending = true;
    }
    // The last line may lack its LF: "a\r\nb" gives "a" and "b", while "a\r\n" gives just "a",
    // with no empty line after it.
    if (pending) lines.push_back(current);
    return lines;
}

RunOutcome run_batch_line(std::string_view text, const std::vector<std::string>* environment, bool* handed_over) {
    *handed_over = false;
    size_t start = text.find_first_not_of(" \t");
    // After a lone "@" start equals the text's length, so substr gives an empty text and the check
    // for no words ends the line.
    if (start != std::string_view::npos && text[start] == '@') ++start;
    if (start == std::string_view::npos) return RunOutcome{};
    CommandLine line = split_command_line(text.substr(start));
    if (line.words.empty() || is_quiet_line(line)) return RunOutcome{};
    if (is_internal_command(line)) return run_internal_command(line);

    const std::string program = find_program(line.words[0]);
    if (program.empty()) {
        std::fprintf(stderr, "Bad command or file name: %s\n", line.words[0].c_str());
        return not_started(kProgramNotFound, line.words[0] + ": program not found");
    }
    if (is_batch_path(program)) {
        *handed_over = true;
        return run_batch_file(program, environment);
    }
    RunOutcome outcome = spawn_command_line(program, line, environment);
    if (outcome.status != kRan) std::fprintf(stderr, "Cannot start %s\n", outcome.reason.c_str());
    return outcome;
}

RunOutcome run_batch_file(const std::string& linux_path, const std::vector<std::string>* environment) {
    std::ifstream in(linux_path, std::ios::binary);
    if (!in) return not_started(kProgramNotFound, linux_path + ": batch file cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    RunOutcome result;
    result.processor_only = true;   // until a program runs
    RunOutcome first_failure;
    bool failed = false;
    for (const std::string& text : dos_text_lines(bytes.str())) {
        bool handed_over = false;
        RunOutcome line = run_batch_line(text, environment, &handed_over);
        if (line.status != kRan && !failed) {
            first_failure = line;
            failed = true;
        }
        // An outcome marked processor_only leaves result alone, so it cannot hide the exit code of
        // an earlier program.
        if (line.status == kRan && !line.processor_only) result = line;
        if (handed_over) break;
    }
    if (failed) {
        // The failure keeps its own status and reason but takes the exit code held in result,
        // which may come from a later line.
        first_failure.exit_code = result.exit_code;
        return first_failure;
    }
    return result;
}

}  // namespace dos
