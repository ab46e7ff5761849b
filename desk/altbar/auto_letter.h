// F5 "Auto Letter" of the contact's alternate key bar: the next letter of
// the contact's letter series and its date, on the form KVPM20, with the
// letter's title from P5.DAT beside its code.
#pragma once

#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

// Edits the two fields until F10 (the contact is saved) or Esc (they are
// left as they were). A user at access level 12 (mod 20) sees them only.
// The full name (65 characters) is shown with them.
void edit_auto_letter(DeskHandles& handles, ContactRecord& shown, ContactRecord& saved, const char* full_name);
