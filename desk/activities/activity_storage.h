// The activities of one contact as the desk reads, numbers, stores and
// pages them, and the contact's activity summary kept current in the
// contact record in memory (the contact screen stores the contact). Owns
// the working activity: the stored fixed part with its 60 note lines
// unpacked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desk/desk_handles.h"
#include "lib/files/key_sizes.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

constexpr size_t kNoteLineSize = kNoteLineWidth + 1;   // 78 characters and a zero

#pragma pack(push, 1)
// The activity a desk screen works on: `record` is the fixed part as stored
// (its packed notes area is not used), `notes` the lines blank-padded.
struct WorkingActivity {
    ActivityRecord record;
    char notes[kNoteLines][kNoteLineSize];
};
#pragma pack(pop)

// The 19-byte key of an activity (record number, date, sequence) as a
// zero-ended text the file layer takes.
struct ActivityKey {
    char bytes[kKeyBufferSize + 1] = {};
};
ActivityKey key_of(const ActivityRecord& activity);

// Clears everything from the activity date on: texts blank, the amount
// and the sequence zero, every note line blank; the record number stays.
void clear_activity_from_date(WorkingActivity& activity);
// Fills the working activity from a stored one (notes unpacked).
void unpack_activity(WorkingActivity& to, const ActivityRecord& stored);
// Builds the stored form: fixed part, packed notes and the length word of
// the length rule for the activity file's fixed and maximum lengths.
void pack_activity(ActivityRecord& stored, const WorkingActivity& from, int activity_handle);

// The user's id, or for the id "NNN" the contact's owner initials.
void acting_rep(const ContactRecord& contact, char out[3]);
// "PRI" activities are seen only by users who may change the contact.
bool is_private_activity(const ActivityRecord& activity);
bool may_see_activity(const ActivityRecord& activity, const ContactRecord& contact);
bool may_change_contact(const ContactRecord& contact);

// How the activity of a date is taken: the stored one, or (F6) as the
// start of a copy under that date.
enum class ActivityLoad { kStored, kCopy };

// load_activity: 0 when the working key's activity was found and
// unpacked, else nonzero (1 for a copy or without memory, else the read
// status). `private_refused` is set for a private activity the user may
// not see; `is_new` is set for a copy and cleared otherwise.
int load_activity(DeskHandles& handles, WorkingActivity& activity, bool& private_refused,
                  const ContactRecord& contact, bool& is_new, ActivityLoad load);

// The lowest free sequence for the activity's record number and date
// (from 0), copied into the activity and the key; false when all 256 of
// that date are in use.
bool assign_activity_sequence(WorkingActivity& activity, DeskHandles& handles, ActivityKey& key);

// What save_activity came to: kSaveStay keeps the activity on the screen;
// the others let the key go on.
constexpr int kSaveDone = 0;      // written
constexpr int kSaveStay = 1;      // nothing written: blank code, or held by another station
constexpr int kSaveNothing = 2;   // nothing to write, or not the user's to change
// Stores the working activity and brings the contact's first and last
// activity up to date with it. A user without change rights stores only
// new activities (other changes: message 191, the stored one stays). In
// multi-user mode the write is made under the contact's named lock.
int save_activity(DeskHandles& handles, WorkingActivity& activity, ContactRecord& contact, bool& is_new);

// Writes a stored activity back under the contact's named lock in
// multi-user mode; false when another station holds the contact or the
// activity (reported, nothing written).
bool store_activity(DeskHandles& handles, ActivityRecord& stored, const ContactRecord& contact);

// Deletes the activity under the contact's named lock in multi-user mode;
// true when it was deleted (false: held by another station, reported).
bool delete_activity(DeskHandles& handles, const ActivityRecord& activity, const ContactRecord& contact);
// After a delete: the contact's last activity (date and code) and first
// activity date become zero bytes where they named the deleted date.
void forget_deleted_activity_date(ContactRecord& contact, const char* date);

// The next newer (PgUp) or older (PgDn) activity from `remembered`,
// passing over private ones the user may not see; 1 when one was read
// into the working activity, else 0 (the working activity is then cleared
// from its date on).
int browse_activity(WorkingActivity& activity, DeskHandles& handles, ActivityKey& remembered,
                    const ContactRecord& contact, uint16_t key);
// The key after every activity of the contact (for PgDn from nothing).
ActivityKey key_after_contact_activities(DeskHandles& handles, const ContactRecord& contact);

// The summary pass when the activity screen ends with `ending_key`: the
// first and last activity, and unless it ended with Esc the next
// follow-up by the database's rule (rule 7: the last saved follow-up).
void update_contact_follow_up(DeskHandles& handles, ContactRecord& contact, const char* today, uint16_t ending_key,
                              const char* last_saved_follow_up);
