// Phone dialling from the desk's screens (F8): the number of the record on
// screen dialled through the modem. Not built yet: until it is, F8 says on
// the message line that it is not available in this build.
#pragma once

#include <cstddef>

#include "desk/desk_handles.h"

// record: the company or contact on screen; field_index: the form field
// under the cursor; owner_offset: 189 in a company, 325 in a contact.
void dial_phone(DeskHandles& handles, const void* record, int field_index, size_t owner_offset);
