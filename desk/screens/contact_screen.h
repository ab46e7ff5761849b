// The contact screen: the contacts of one company (F3 on the company
// screen), of the whole database (F4 on an empty company screen) or one
// given contact (from the company's activity listing), on the database's
// pages "34", "03" and "09", with the company's address carried over, the
// names, salutation and company link, and the branch to the activity
// screen. It works through the company screen's handle table and may
// leave another company in the company record (the company screen moves
// its lock afterwards).
#pragma once

#include "desk/screens/desk_context.h"

struct TerritoryTable;

// company: the company screen's shown record (number blank: all contacts);
// territories: the company screen's table or nullptr; contact_number: 10
// characters, or empty.
void run_contact_screen(DeskHandles& handles, CompanyRecord& company, const TerritoryTable* territories,
                        const char* contact_number);
