// The alternate key bars (F9 on the company and contact screens) as the
// screens call them. The bars are built in desk/altbar, above the screens,
// so the program puts them in place at start; a bar not put in place gives
// the screen back unchanged.
#pragma once

#include <cstdint>

#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

using CompanyAltBar = uint16_t (*)(CompanyRecord& shown, DeskHandles& handles, CompanyRecord& saved,
                                   const char* selection_path);
// The shape of the activity screen's ActivityAltBar.
using ContactAltBar = uint16_t (*)(ContactRecord& shown, const char* full_name, DeskHandles& handles, void* first,
                                   void* second);

struct DeskAltBars {
    CompanyAltBar company = nullptr;
    ContactAltBar contact = nullptr;
};

// The program's bars, for every screen from then on.
void install_desk_alt_bars(const DeskAltBars& bars);

// The key that ended the bar; F9 when it gave the screen back unchanged.
uint16_t run_company_alt_bar(CompanyRecord& shown, DeskHandles& handles, CompanyRecord& saved,
                             const char* selection_path);
// The contact screen's bar, also the activity screen's F9: first is the
// contact's saved copy, second unused.
uint16_t run_contact_alt_bar(ContactRecord& shown, const char* full_name, DeskHandles& handles, void* first,
                             void* second);
