// The company screen's own entry in the task list's selection file: found
// by the shown company's number, not by where the last PgUp or PgDn left
// the browse, so F10 and F2 take out the company the user sees.
#pragma once

#include "desk/screens/desk_context.h"

// True when the selection holds an entry of the shown company.
bool in_selection(const DeskHandles& handles, const CompanyRecord& shown);
// Deletes the shown company's entry from the selection; false when it has
// none (or no selection is open).
bool drop_from_selection(const DeskHandles& handles, const CompanyRecord& shown);
