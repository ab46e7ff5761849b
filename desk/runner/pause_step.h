// The PAUSE step of desk task lists: shows the text of its parameter
// record and waits for a key, which may stop the list (S), stop it with
// the step left to run again (R) or break it off (Esc). Owns
// `PauseStepParams`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tasks/step_type.h"

constexpr size_t kPauseParamsSize = 256;

#pragma pack(push, 1)
struct PauseStepParams {
    uint16_t length;
    char key[12];                          // list name + "%2d" of the step number plus 9
    char text[kPauseParamsSize - 14];      // shown up to its zero byte
};
#pragma pack(pop)
static_assert(sizeof(PauseStepParams) == kPauseParamsSize);
static_assert(offsetof(PauseStepParams, key) == 2);
static_assert(offsetof(PauseStepParams, text) == 14);

StepOutcome run_pause_step(StepCall& call);
inline constexpr StepType kPauseStep{.name = "PAUSE", .handler = run_pause_step};
