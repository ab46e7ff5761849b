// F7 at a contact's company number in its system fields: the company
// search (form OPFM42 over the company key paths) and the lettered list of
// the companies found, from which the user picks the contact's company.
#pragma once

#include "tasks/selection/hand_pick.h"

constexpr int kCompanyLookupLines = 16;

// The search on the company key set-up; 1 when it was confirmed (F9, or
// F7 on a value that is not coded), 0 when it was left.
int enter_company_search(int control_handle, SearchCriteria& criteria);

// The companies on the criteria's key path that the user may see, under
// the heading; a picked company's number goes into chosen (10 characters),
// which is left as it was without a pick. work is a record buffer.
void pick_company_from_list(int companies_handle, unsigned char* work, char* chosen, const SearchCriteria& criteria,
                            const PickListLayout& layout, const char* heading);
