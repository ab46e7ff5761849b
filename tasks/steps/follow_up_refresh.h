// The contact's activity summary worked out again from its stored
// activities: last activity date and code and the next follow-up by the
// database's follow-up rule. Used by DELETE ACT and the desk's activities.
#pragma once

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

// Recomputes the summary of the contact (read on key path 0 of the
// activity file into `activity`) and writes the contact when the rule
// wants it. Nothing is done for a contact the user may not change.
void refresh_contact_follow_up(int contact_handle, int activity_handle, ActivityRecord& activity,
                               ContactRecord& contact, const char* today);

// What one pass over a contact's activities (key order: date, then
// sequence) found. The caller sets the starting first and last activity
// (blank or zero: none); the pass moves them to earlier and later dates.
struct ActivitySummaryPass {
    char first_date[8] = {};
    char last_date_and_code[11] = {};
    // The follow-up rule's choice (date and code); NO_FOLLOW_UP under
    // rules 4 and 8 and 11 zero bytes under the others when none qualified.
    char follow_up[kFollowUpSize] = {};
    bool dated_today = false;   // one of the activities is dated today
};

// The pass itself, from "%10.10s" of the contact's record number;
// `start_operation` names the start for the fatal report.
void summarise_contact_activities(int activity_handle, ActivityRecord& activity, const ContactRecord& contact,
                                  int rule, const char* today, ActivitySummaryPass& pass,
                                  const char* start_operation);

// Whether the rule's choice replaces the contact's next follow-up: always,
// except under rule 6 only when an activity is dated today (rule 7 never
// takes it from the pass).
bool follow_up_rule_changes(int rule, const ActivitySummaryPass& pass);

// Whether the follow-up candidate (11 characters) gives way to the
// activity's follow-up under rule r; the activity has passed the open
// test already where the rule asks for it.
bool follow_up_replaces(int rule, const ActivityRecord& activity, const char* candidate, const char* today);
