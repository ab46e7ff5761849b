// The DOS step: the command text (NUL-terminated, trailing blanks and
// control characters removed) handed to the DOS command runner.
#include "tasks/steps/dos_step.h"

#include <cstring>

#include "lib/dos/run_dos_command.h"

std::string dos_step_command(const StepCall& call) {
    const size_t room = call.side == ListSide::kCompanies ? kCompanyDosParamsSize - 14u : kContactDosParamsSize - 14u;
    std::string command(call.dos->command, strnlen(call.dos->command, room));
    while (!command.empty() && (command.back() == ' ' || static_cast<unsigned char>(command.back()) < 32))
        command.pop_back();
    return command;
}

StepOutcome run_dos_step(StepCall& call) {
    const std::string command = dos_step_command(call);
    if (!command.empty()) run_dos_command(command.c_str(), "");
    return StepOutcome::kDone;
}
