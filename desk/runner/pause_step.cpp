// The PAUSE step: the text of its parameter record at row 10 in the error
// colour, message 222, and the key as the step's outcome.
#include "desk/runner/pause_step.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/records/run_exit.h"
#include "tasks/step_dispatcher.h"

StepOutcome run_pause_step(StepCall& call) {
    std::unique_ptr<PauseStepParams> params(new (std::nothrow) PauseStepParams());
    if (!params) {
        show_message_box(kMsgNoMemory);
        note_run_failure(kExitStepFailed);
        return StepOutcome::kStop;
    }
    // A pause with nothing to show stops the list: a step that could not run.
    if (read_step_parameters(call, params.get(), sizeof *params) != 0) {
        show_message_box(kMsgStepParamsMissing);
        note_run_failure(kExitStepFailed);
        return StepOutcome::kStop;
    }
    char text[sizeof params->text + 1] = {};
    std::memcpy(text, params->text, strnlen(params->text, sizeof params->text));
    clear_area(10, 1, 20, 78);
    write_text_at(10, 2, run_settings().error_colour, text, 0);
    const uint16_t key = show_message_box(kMsgPauseKey);
    clear_area(10, 1, 20, 78);
    // Only the capitals stop: a lower-case s or r goes on.
    if (key == 'S') return StepOutcome::kStop;
    if (key == 'R') return StepOutcome::kStopRunAgain;
    if (key == keys::kEsc) return StepOutcome::kInterrupted;
    return StepOutcome::kDone;
}
