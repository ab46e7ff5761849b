// The texts the activity listings and the print-out show for an activity's
// codes and amount: a code's description from P3.DAT (question marks when
// the code is not on file) and the amount in its display form.
#pragma once

#include <string>

#include "lib/records/activity_record.h"

constexpr size_t kCodeDescriptionWidth = 20;

// The 20-character description of a code of table '0', '1' or '2'; 20
// question marks when P3.DAT holds no such code. Other statuses go to the
// fatal report with `operation`.
std::string code_description_text(int code_handle, char table, const char* code, const char* operation);
// The same, blank for a blank code (the code is then not looked up).
std::string optional_code_description(int code_handle, char table, const char* code, const char* operation);

// The amount with 7 digits and 2 decimals; an amount beyond 9999999 either
// way shows as 0 and is set to 0 in the activity.
std::string activity_amount_text(ActivityRecord& activity);
