// Dispatch of one DOS command to the internal table, the batch runner, the
// loader or the command processor. The loader is looked for beside the
// running program first (the build puts both in one bin directory), then
// along PATH.
#include "platform/commands/command_runner.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/commands/batch_runner.h"
#include "platform/commands/dos_command_line.h"
#include "platform/commands/internal_commands.h"
#include "platform/commands/process_spawn.h"
#include "platform/commands/program_search.h"
#include "platform/recman/recman.h"

namespace dos {
namespace {

constexpr const char* kLoaderName = "BTRIEVE";

bool executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string own_directory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string exe(buf, static_cast<size_t>(n));
    return exe.substr(0, exe.find_last_of('/'));
}

std::string find_loader(const std::string& name) {
    if (name.find_first_of("\\/:") == std::string::npos) {
        const std::string beside = own_directory() + "/btrieve";
        if (executable_file(beside)) return beside;
    }
    return find_program(name);
}

bool is_loader(const CommandLine& line) {
    return !line.words.empty() && program_base_name(line.words[0]) == kLoaderName;
}

// The batch file the command's first word names, or empty.
std::string batch_of(const CommandLine& line) {
    if (line.words.empty()) return std::string();
    std::string found = find_program(line.words[0]);
    return is_batch_path(found) ? found : std::string();
}

// A command that is one path to a .BAT file, blanks and all, as a caller
// that did not quote it wrote it: the whole text, when that file exists.
std::string whole_text_batch(std::string_view command) {
    const size_t first = command.find_first_not_of(" \t");
    const size_t last = command.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::string();
    const std::string_view text = command.substr(first, last - first + 1);
    if (!is_batch_path(text) || text.find('"') != std::string_view::npos) return std::string();
    return find_program(text);
}

RunOutcome run_loader(const CommandLine& line, const std::vector<std::string>* environment) {
    const std::string loader = find_loader(line.words[0]);
    if (loader.empty()) return not_started(kProgramNotFound, line.words[0] + ": program not found");
    RunOutcome outcome = spawn_command_line(loader, line, environment);
    if (outcome.status == kRan && outcome.exit_code == 0 && recman::engine_stopped()) recman::reload_engine();
    return outcome;
}

RunOutcome run_through_processor(std::string_view command, const std::vector<std::string>* environment) {
    const std::string processor = command_processor();
    std::string path = processor;
    if (processor.find('/') == std::string::npos) path = find_program(processor);
    if (path.empty() || !executable_file(path))
        return not_started(kNoCommandProcessor, "no command processor: " + processor);
    ProcessRequest request;
    request.program = path;
    request.argv = {processor};
    if (!command.empty()) {
        request.argv.emplace_back("-c");
        request.argv.emplace_back(command);
    }
    request.environment = environment;
    RunOutcome outcome = spawn_and_wait(request);
    if (command.empty()) outcome.processor_only = true;
    return outcome;
}

}  // namespace

std::string command_processor() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec && *comspec ? std::string(comspec) : std::string("/bin/sh");
}

RunOutcome run_command(std::string_view command, const std::vector<std::string>* environment) {
    const CommandLine line = split_command_line(command);
    if (line.words.empty()) return run_through_processor(std::string_view(), environment);
    if (is_internal_command(line)) return run_internal_command(line);
    if (is_loader(line)) return run_loader(line, environment);
    if (std::string batch = batch_of(line); !batch.empty()) return run_batch_file(batch, environment);
    if (std::string batch = whole_text_batch(command); !batch.empty()) return run_batch_file(batch, environment);
    // A batch file is the batch runner's alone: one that is not found is
    // not handed to the shell, which would read its path as commands.
    if (is_batch_path(line.words[0])) return not_started(kProgramNotFound, line.words[0] + ": batch file not found");
    return run_through_processor(command, environment);
}

}  // namespace dos
