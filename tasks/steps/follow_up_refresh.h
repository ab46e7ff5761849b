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

// Whether the follow-up candidate (11 characters) gives way to the
// activity's follow-up under rule r; the activity has passed the open
// test already where the rule asks for it.
bool follow_up_replaces(int rule, const ActivityRecord& activity, const char* candidate, const char* today);
