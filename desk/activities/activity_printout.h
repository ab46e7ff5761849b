// The print-out of one activity from the listings: six header lines with
// the contact, the activity's fields and their code descriptions, then the
// note text, to the output the user chooses in the printer dialog. The
// screen is saved before and put back after.
#pragma once

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

// The printer dialog's kind of output for the print-out.
constexpr int kActivityPrintKind = 3;

// Prints the activity (stored form, notes packed); name_text: the
// contact's display name (up to 65 characters). A cancelled dialog or
// output prints nothing.
void print_activity(int code_handle, const ContactRecord& contact, ActivityRecord& activity, const char* name_text);

// The six header lines; with page_break set, printer control string 12 goes first.
void print_activity_header(int code_handle, const ContactRecord& contact, const char* name_text,
                           ActivityRecord& activity, bool page_break);
