// The letter viewer: Alt-V on a sent letter's activity shows the letter
// its notes name ("LETTER: " and the code), from the letter's pages or
// its word processor's document, in a scrolling window on rows 4 to 20.
#pragma once

#include "lib/records/activity_record.h"

// Shows the letter the activity's first note line names; nothing when it
// names none. Opens and closes what it reads; the screen is put back.
void view_letter(const ActivityRecord& activity);

// The letter's code from the activity's first note line (upper-cased,
// the 6 characters after "LETTER: ", blank-padded); false when it has none.
bool viewed_letter_code(const ActivityRecord& activity, char code[6]);
