// The company screen's own entry in the task list's selection file: found
// by the shown company's number, not by where the last PgUp or PgDn left
// the browse, so F10 and F2 take out the company the user sees.
#pragma once

#include <string>

#include "desk/screens/desk_context.h"

// The sort key of the shown company's entry, found through the company
// record (so before the record is deleted); empty when the selection holds
// none or none is open.
std::string selection_entry_of(const DeskHandles& handles, const CompanyRecord& shown);
// Deletes the entry of that key; an empty key deletes nothing.
void delete_selection_entry(const DeskHandles& handles, const std::string& key);
