// The FAX LETTER step with the built-in formatter: the letter printed for
// each selected contact that has a fax number into a fax document of its
// own with the fax printer's strings, handed to the fax program by the fax
// batch, and deleted. Exports the step type entry.
#pragma once

#include "letters/letter_records.h"
#include "tasks/step_type.h"

struct LetterStepState;
class WorkFile;
enum class LetterSent;

StepOutcome run_fax_letter_print(StepCall& call);

// What the step and the desk's fax of one letter share. The fax
// document's output (a file, the fax printer's strings) and the letter's
// form, read through `parm_handle` (0: PARM.SYS opened here); message 172
// with the letter shown. false: shown already, nothing is faxed.
bool load_fax_output(LetterStepState& s, const FaxSettings& settings, int parm_handle = 0);
// The contact's letter printed into a new private document; kSent, or
// nothing is to be faxed (the caller deletes the document).
LetterSent print_fax_document(LetterStepState& s, WorkFile& document);

// The built-in formatter takes no parameter record. With an outside word
// processor (kinds '1' to '5') the step says it is not in this build.
inline constexpr StepType kFaxLetterStep{
    .name = "FAX LETTER",
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = run_fax_letter_print,
};
