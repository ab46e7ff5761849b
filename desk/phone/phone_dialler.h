// F8 on the desk's company, contact and activity screens: dials the phone
// number of the record on screen (or of the phone field under the cursor)
// through the modem, as the record's dial type and the rep's dialling data
// say, then hangs the modem up so the user talks on the handset.
#pragma once

#include <cstddef>

#include "lib/records/contact_record.h"

// record: the shown company or contact (from its length word); field_left:
// the number of the current form's field under the cursor; owner_offset:
// where the record keeps its owner. The rep record comes from P3.DAT
// through code_handle. The modem found and the modem-ready flag stay in
// the desk settings (and reach the comm file at the end).
void dial_record_phone(int code_handle, const unsigned char* record, int field_left, size_t owner_offset);
