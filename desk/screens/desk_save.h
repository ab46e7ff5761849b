// Writing back the record a desk screen shows: the change-rights test, the
// question on an empty record, in multi-user mode the merge of another
// station's change (field by field) instead of a write, the change stamp
// and the remote-change flag; a company's address carried to the contacts
// that use it.
#pragma once

#include <string>

#include "desk/screens/desk_context.h"

// 1 when the record stays on screen unsaved for the user to look at again:
// another station's change was merged into it (message 124), the stored
// record could not be read back for the merge, or another station holds
// it or a contact that was to take its new address. 0 otherwise: written,
// nothing to write, or refused (no change rights, or No to the
// empty-record question).
int save_company(const DeskHandles& handles, CompanyRecord& shown, CompanyRecord& saved);
int save_contact(const DeskHandles& handles, ContactRecord& shown, ContactRecord& saved);

// Writes the company's address block and country into each of its
// contacts that uses the company's address and differs, under the
// contact's named lock; a contact the user may not change is passed over,
// and the count of those passed over is shown at the end. When another
// station holds one of the contacts to be written, nothing is written and
// -1 comes back with its number in *held. `work` is a contact buffer.
// Returns how many were passed over.
int propagate_company_address(const DeskHandles& handles, const CompanyRecord& company, ContactRecord& work,
                              std::string* held = nullptr);
