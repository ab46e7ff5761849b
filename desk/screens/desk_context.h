// What the desk's company and contact screens share about their two sides:
// which side a routine works on, where each record keeps its owner code,
// and whether the company screen walks the task list's selection.
#pragma once

#include <cstddef>

#include "desk/desk_handles.h"
#include "lib/records/contact_record.h"

// The two sides of the desk: the company file and the contact file.
enum class DeskSide { kCompanies, kContacts };

// The owner codes the rights tests read.
constexpr size_t kCompanyOwnerAt = offsetof(CompanyRecord, owner);
constexpr size_t kContactOwnerAt = offsetof(ContactRecord, owner);

// The handle table holds the task list's selection file.
inline bool has_selection(const DeskHandles& handles) { return handles[kDeskSelection] != 0; }
