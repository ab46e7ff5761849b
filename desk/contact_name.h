// The contact's full name as the desk shows it: prefix, first name, middle
// initial and last name, each trimmed and left out when blank, joined by
// single blanks, the initial followed by a point.
#pragma once

#include <cstddef>

#include "lib/records/contact_record.h"

constexpr size_t kFullNameWidth = 65;

// Fills 65 characters, blank-padded (not terminated); all blanks when the
// first name, middle initial and last name are blank.
void format_contact_full_name(char (&text)[kFullNameWidth], const ContactRecord& contact);
