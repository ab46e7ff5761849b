// A contact's activities follow it to another company: the company number
// that each activity carries (key 1 with its date) is rewritten when the
// contact's company link changes in its system fields.
#pragma once

// Rewrites the company number of every activity of the contact (P4.DAT
// through activity_handle). 0, or 1 when there was no memory for the
// activity buffer (message 30, nothing moved).
int move_activities_to_company(int activity_handle, const char* contact_number, const char* company_number);
