// F3 "System Flds" of the alternate key bars: the fields the system keeps
// for the record on screen. A company's are only shown (form CMPSYS); a
// contact's (form SYSTEM) include its company link, which may be changed
// and looked up, its activities following it once the contact is saved.
#pragma once

#include "lib/records/contact_record.h"

// Shows the company's system fields until a key (message 20).
void show_company_system_fields(int control_handle, const CompanyRecord& company);
