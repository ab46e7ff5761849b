// PgUp and PgDn on the desk screens: the previous or next record that
// meets the browse criteria on its key path (or, on the company screen,
// the previous or next entry of the task list's selection), read into the
// shown record and held by name; and the repositioning that makes the
// browse go on from the record shown.
#pragma once

#include "desk/screens/desk_context.h"
#include "desk/screens/find_criteria.h"

// 1 when a record was found, read into `shown` and locked by name, else 0
// (message 122 followed by end_text, or the user stopped the search).
int browse_records(const DeskHandles& handles, DeskSide side, unsigned char* shown, FindCriteria& browse, bool forward,
                   const char* end_text);

inline int browse_companies(const DeskHandles& handles, CompanyRecord& shown, FindCriteria& browse, bool forward) {
    return browse_records(handles, DeskSide::kCompanies, reinterpret_cast<unsigned char*>(&shown), browse, forward, "");
}
inline int browse_contacts(const DeskHandles& handles, ContactRecord& shown, FindCriteria& browse, bool forward,
                           const char* end_text) {
    return browse_records(handles, DeskSide::kContacts, reinterpret_cast<unsigned char*>(&shown), browse, forward,
                          end_text);
}

// The browse criteria's start key becomes the key, on its key path, of the
// record last read through the handle (handles 3 to 20; others do nothing).
void reposition_browse_key(int handle, FindCriteria pair[2]);
