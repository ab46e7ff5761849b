// The company and contact screens' alternate key bars (F9), which the
// program puts in place for the screens (desk/screens/desk_branches.h).
#pragma once

#include <cstdint>

#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

// The key that ended the bar; F9 when it gave the screen back unchanged.
uint16_t company_alt_bar(CompanyRecord& shown, DeskHandles& handles, CompanyRecord& saved,
                         const char* selection_path);
// The contact screen's bar, also the activity screen's F9 (the shape of
// its ActivityAltBar): first is the contact's saved copy, second unused.
uint16_t contact_alt_bar(ContactRecord& shown, const char* full_name, DeskHandles& handles, void* first,
                         void* second);
