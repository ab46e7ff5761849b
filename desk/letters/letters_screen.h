// The desk's letters screen: the letter definitions kept (picked from a
// list, made new, copied, deleted, checked out and in, their text edited)
// and one letter printed or faxed to the contact on screen, recorded as
// the contact's activity when the user's preference asks for it.
#pragma once

#include "lib/records/contact_record.h"

// Runs the screen until the user leaves it. The contact's fax number and
// activity summary may change in `contact`; P1.DAT is never written here.
// The P3.DAT handle goes on to the print and fax operations; the help
// handle is not used.
void run_letters_screen(ContactRecord& contact, int code_handle, int control_handle, int help_handle);
