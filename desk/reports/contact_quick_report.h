// The quick report of one contact: a stored contact report picked on its
// form and printed for the contact on the screen and its activities, with
// the output, copies, order and conditions of the report's criteria.
#pragma once

#include "lib/records/contact_record.h"

// The contact screen's Reports key; P3.DAT and P4.DAT are the desk's.
void print_contact_report(const ContactRecord& contact, int code_handle, int activity_handle);
