// Letter sequences: a contact that was sent its letter moves on to the
// letter's successor with a due date, an "ALS" activity records the letter
// sent and the one to come, and the contact's first and last activity are
// brought up to date. Also the follow-up that advances every selected
// contact after an outside word processor printed the letters.
#pragma once

#include <cstdint>

#include "letters/letter_records.h"
#include "lib/messages/message_numbers.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "tasks/step_type.h"
#include "tasks/steps/new_activity.h"
#include "tasks/steps/step_walk.h"

constexpr char kLetterSentCode[] = "ALS";

// The error texts of the two callers (the built-in AUTO LTR, the follow-up).
struct SequenceTexts {
    const char* write_activity;
    const char* read_activities;
};
constexpr SequenceTexts kAutoLetterTexts{"write act", "read forward act"};
constexpr SequenceTexts kFollowUpTexts{"write", "read forward"};

// Advances one contact by the letter sent: its next letter and due date,
// the ALS activity (with `amount`), its activity dates, and the contact
// written. Nothing for a contact the user may not change. A contact that
// another station holds keeps its old values, its activity is written all
// the same. true when the contact was written.
// walked: the walk's record (the contact), whose change is noted in the
// run's progress before the activity is inserted; for a resumed run's
// record in flight only what is missing of its advance is made: nothing
// when the noted activity and the changed contact are there, the contact
// alone when only the activity is.
bool advance_letter_sequence(ContactRecord& contact, const LetterDefinition& sent, int activity_handle,
                             int contact_handle, double amount, const SequenceTexts& texts,
                             WalkedRecord* walked = nullptr);

// Builds the ALS activity in `activity` and inserts it under the lowest
// free sequence of today (before_insert is called with each key tried).
// `due` is the 8-character due date or blanks.
void write_letter_sent_activity(const ContactRecord& contact, int activity_handle, const LetterDefinition& sent,
                                const char* due, double amount, const char* error_text, ActivityRecord& activity,
                                const BeforeInsert& before_insert = {});

// The contact's first and last activity dates and last code worked out
// again from its activities in P4.DAT (in memory).
void refresh_activity_dates(int activity_handle, ContactRecord& contact, const char* error_text);

// The follow-up after an AUTO LTR merge of an outside word processor: the
// whole selection walked, each contact advanced by the letter it names
// (with amount 0).
StepOutcome advance_auto_letters(StepCall& call);
