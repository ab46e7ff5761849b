// Deleting on the desk screens: a company with its contacts and their
// activities (the company and each contact checked for change rights and
// for another station's hold first, in either mode, so that one that may
// not go stops the delete before anything is deleted), and a contact with
// its activities (the contact first, so that one held elsewhere keeps
// them).
#pragma once

#include "desk/screens/desk_context.h"
#include "desk/screens/find_criteria.h"

// 1 when deleted: the shown record is cleared from offset 2, its named
// lock released; a company walked through the selection loses its entry
// there too (its own entry, found by its number). 0 when the user said
// no, memory was short, or a record another station holds or a contact
// not the user's stopped it (its message shown). The caller puts its page
// back.
int delete_company_with_contacts(const DeskHandles& handles, CompanyRecord& shown, FindCriteria pair[2]);
int delete_contact_with_activities(const DeskHandles& handles, ContactRecord& shown, char* full_name);
