// The activity screen: one contact's activities, one at a time, on the
// database's activity form (VOLUME.SYS "04", made the current form by the
// caller): paging, new activities and copies, editing the fields and the
// notes, completing, deleting, the listings and the letter viewer. The
// contact's activity summary is kept current in the caller's record; the
// caller stores the contact afterwards.
#pragma once

#include <cstdint>

#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

// The contact screen's alternate key bar, which F9 calls: (contact,
// display name, handle table, first and second further value); returns
// the key that ended it.
using ActivityAltBar = uint16_t (*)(ContactRecord& contact, const char* display_name, DeskHandles& handles,
                                    void* first, void* second);

// The form fields with fixed roles.
constexpr int kActivityDateField = 5;
constexpr int kActivityCodeField = 6;
constexpr int kFollowUpCodeField = 9;
constexpr int kCompletedOnField = 11;
constexpr int kCompletedByField = 12;

// Returns the key that ended the screen (Esc, F3, F4 or F10). The result
// flag is 3 on entry, 1 when the screen ended with F4, else 0. The display
// name is the contact screen's 65-character full-name text.
uint16_t run_activity_screen(DeskHandles& handles, ContactRecord& contact, int* result_flag, const char* display_name,
                             ActivityAltBar alt_bar, void* first, void* second);
