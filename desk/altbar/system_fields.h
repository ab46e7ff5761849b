// F3 "System Flds" of the alternate key bars: the fields the system keeps
// for the record on screen. A company's are only shown (form CMPSYS); a
// contact's (form SYSTEM) include its company link, which may be changed
// and looked up, its activities following it once the contact is saved.
#pragma once

#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

// Shows the company's system fields until a key (message 20).
void show_company_system_fields(int control_handle, const CompanyRecord& company);

// The contact's system fields: its company number (F7 looks the company
// up) and the use-company-address flag edited until F10, which saves the
// contact, or Esc. 1 when the contact was written; otherwise 0, and the
// two fields are as they were (left with Esc, or a save refused). The
// full name (65 characters) is shown with them.
int show_contact_system_fields(DeskHandles& handles, ContactRecord& shown, ContactRecord& saved,
                               const char* full_name);
