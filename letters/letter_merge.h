// The LETTER, AUTO LTR and FAX LETTER steps for an outside word processor
// (the system parameters' kind '1' to '5'): the merge of the kind's method
// over the selection, its batch run, its work files removed. The built-in
// steps hand over to these when the kind names a word processor.
#pragma once

#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/records/contact_record.h"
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

// The desk's merge of one letter for the contact on its screen: the
// letter as the desk holds it (its kind chooses the method, its document
// path is used as it is), the desk's letter dictionary, P3.DAT and
// PARM.SYS, nothing shown but a note when something is missing. esc_flag
// is set until the data file's name line is written, so a merge that
// cannot start counts as an interruption of the desk's task list.
struct DeskMerge {
    const ContactRecord& contact;
    const LetterDefinition& letter;
    const FieldDictionary& dictionary;
    int code_handle;
    int parm_handle;
    bool fax = false;        // the fax key: kind 1 takes the fax member
};
// Kinds 1 to 5 printed (kinds 1 and 4 for the fax key too): true when the
// word processor's batch ran.
bool merge_letter_for_contact(const DeskMerge& desk);
// Kinds 2, 3 and 5 faxed: merged into a fax document, which the fax batch
// then hands to the fax program. true when it was handed over; a contact
// with no number to dial or no fax settings sends nothing.
bool fax_merge_for_contact(const DeskMerge& desk);
