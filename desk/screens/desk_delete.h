// Deleting on the desk screens: a company with its contacts and their
// activities (each contact checked for change rights and for another
// station's hold first, so that one that may not go stops the delete
// before anything is deleted), and a contact with its activities.
#pragma once

#include "desk/screens/desk_context.h"
#include "desk/screens/find_criteria.h"

// 1 when deleted: the shown record is cleared from offset 2, its named
// lock released; a company walked through the selection loses its entry
// there too. 0 when the user said no, memory was short or a contact
// stopped it. The caller puts its page back.
int delete_company_with_contacts(const DeskHandles& handles, CompanyRecord& shown, FindCriteria pair[2]);
int delete_contact_with_activities(const DeskHandles& handles, ContactRecord& shown, char* full_name);
