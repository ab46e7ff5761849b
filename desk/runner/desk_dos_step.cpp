// compdesk's DOS step: its files reset around a swapped command, the
// record manager not stopped.
#include "desk/runner/desk_dos_step.h"

#include "lib/dos/run_dos_command.h"
#include "tasks/steps/dos_step.h"

StepOutcome run_desk_dos_step(StepCall& call) {
    const std::string command = dos_step_command(call);
    if (!command.empty()) run_dos_command(command.c_str(), "", 0);
    return StepOutcome::kDone;
}
