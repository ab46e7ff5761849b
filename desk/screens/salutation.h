// The salutation the contact screen builds when the contact's name
// changes: formal (prefix and last name) or by the first name.
#pragma once

#include "lib/records/contact_record.h"

constexpr size_t kOldNameSize = 46;   // prefix, first name, middle initial, last name

// 1 when it stored a new salutation (30 characters), else 0. old_name is
// the 46 bytes of the name as the salutation was last built.
int build_salutation(ContactRecord& contact, bool formal, const char* old_name);
