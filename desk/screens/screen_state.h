// What the company and contact screens keep alike: the indexes they hand
// the form engine, the named lock of the record shown, and the saved copy
// a record gets while it is not on file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/records/contact_record.h"

// The form engine's first field, last field (0: the form's last editable
// one) and the two it reports back; the next field is where editing
// starts on the next turn.
struct EditIndexes {
    int first = 0;
    int last = 0;
    int left = 0;
    int next = 0;

    void clear() { first = last = left = next = 0; }
    void set_all(int field) { first = left = next = field; }
};

// The shown record's named lock on its data file: false when another
// station holds it (message 486 with the number is shown). Single-user
// mode takes nothing and always succeeds.
bool take_shown_lock(int handle, const char* number);
void release_shown_lock(int handle, const char* number);
// Before a write or delete of the shown record in multi-user mode: the
// screen holds its lock; one lost meanwhile (a command run while the files
// were closed, its lock taken elsewhere) is taken again. False (message 486
// shown) when another station holds it.
bool hold_shown_lock(int handle, const char* number);

// A record not on file (new, or copied to a new number) always counts as
// changed: its saved copy is all 0xFF but for the length word and number
// (from the shown record) and the three owner initials (zero, so the
// change-rights test sees a record without an owner).
void mark_saved_as_new(unsigned char* saved, const unsigned char* shown, size_t owner_offset);

// The record's number (offset 2, 10 characters) as a string.
const char* shown_number(const unsigned char* record);
bool number_blank(const unsigned char* record);

// A record number as a message shows it: without the blanks that pad it
// to its width.
std::string id_in_message(const char* id, size_t width = kRecordIdSize);

// 0 when the record of the data file may be deleted or written now, 84
// when another station holds it, in either mode: in multi-user mode its
// named lock is taken (unlock_name lets it go), in single-user
// mode it is only tested.
int16_t claim_record(int handle, const char* key);
