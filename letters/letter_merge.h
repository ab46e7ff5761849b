// The LETTER, AUTO LTR and FAX LETTER steps for an outside word processor
// (the system parameters' kind '1' to '5'): the merge of the kind's method
// over the selection, its batch run, its work files removed. The built-in
// steps hand over to these when the kind names a word processor.
#pragma once

#include "tasks/step_type.h"

// The system parameters' kind when it names an outside word processor
// ('1' to '5'), else 0.
char outside_word_processor();

// LETTER of every kind, and FAX LETTER of kinds 1 and 4: one data file
// for the whole selection and one batch.
StepOutcome run_letter_merge(StepCall& call);
// AUTO LTR: one merge per run of contacts naming the same next letter,
// each group's contacts moved along their sequence once its batch ran.
StepOutcome run_auto_letter_merge(StepCall& call);
// FAX LETTER of kinds 2, 3 and 5: one merge and fax batch per contact.
StepOutcome run_fax_letter_merge_codes(StepCall& call);
