// The re-key itself: the refusals (old number missing, new number taken or
// the same, either number held at another station), then the move: the
// contact written under its new number first, its activities moved one by
// one (insert only, each under its own date and the lowest free sequence
// from its own), the old contact deleted last, every step in the journal.
#pragma once

#include <cstdint>
#include <string>

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

// Two handles on P1.DAT, each holding one number's named lock, and P4.DAT.
struct RekeyFiles {
    int contacts = 0;       // the old number's lock
    int new_contacts = 0;   // the new number's lock
    int activities = 0;
    std::string data_dir;   // where the journals lie (move_journal.h)
};

enum class RekeyOutcome {
    kDone,
    kOldMissing,      // message 270 (old number)
    kOldHeld,         // 268 (old number)
    kNewHeld,         // 269 (new number)
    kNewExists,       // 271 (new number): taken, or the same as the old one
    kNoJournal,       // the journal could not be written: nothing was changed
    kStoppedHeld,     // an activity is held at another station: the move stopped there
    kPendingHeld,     // a journal's move is still held by a live station
    kNewTaken,        // a journal's move had not begun and its new number is another contact now
};

// The refusal tests of F9, taking the named locks of both numbers (kept
// on success until release_rekey_locks). The old contact is read into
// `contact`. kDone when the move may start.
RekeyOutcome check_rekey(const RekeyFiles& files, const char* old_number, const char* new_number,
                         ContactRecord& contact);
// The move, after check_rekey (the contact in `contact`); the journal is
// written first. kDone, kNoJournal or kStoppedHeld.
RekeyOutcome move_contact(const RekeyFiles& files, const char* old_number, const char* new_number,
                          ContactRecord& contact, ActivityRecord& activity);
// Lets go of both numbers (the new one first).
void release_rekey_locks(const RekeyFiles& files);

// The journal of a run that was cut off: its move finished, each change
// made once. kDone (also when there is no such journal), kPendingHeld
// (its station is still at work), kStoppedHeld or kNewTaken (nothing
// moved, the journal dropped). old/new get the
// journal's numbers (11 bytes each).
RekeyOutcome finish_pending_move(const RekeyFiles& files, const std::string& journal, ContactRecord& contact,
                                 ActivityRecord& activity, char* old_number, char* new_number);
