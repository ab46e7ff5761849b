// The refusals and the move of a re-key. Order is what keeps a kill from
// losing anything: new contact, then each activity (its copy inserted,
// then the old one deleted, the pair noted in the journal before the
// insert), then the old contact. A resumed move tests what each step left.
#include "utils/rekey/contact_move.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "platform/recman/recman.h"
#include "tasks/steps/new_activity.h"
#include "utils/rekey/move_journal.h"

namespace {

// A number as a key: the 10 characters, terminated.
struct NumberKey {
    char text[kRecordIdSize + 1] = {};
    explicit NumberKey(const char* number) { std::memcpy(text, number, kRecordIdSize); }
};

bool contact_exists(int handle, const char* number) {
    const NumberKey key(number);
    return check_file_error("read", handle, read_record(handle, key.text, nullptr)) == 0;
}

std::string activity_key_text(const char* bytes) {
    char key[kActivityKeyLength + 1] = {};
    std::memcpy(key, bytes, kActivityKeyLength);
    return std::string(key, kActivityKeyLength);
}

// The contact under its new number; the new number's own lock placeholder
// (multi-user mode) is written over through the handle that holds it.
RekeyOutcome write_new_contact(const RekeyFiles& f, const char* new_number, ContactRecord& contact) {
    std::memcpy(contact.record_number, new_number, kRecordIdSize);
    const NumberKey key(new_number);
    int16_t st = write_record(f.new_contacts, key.text, &contact);
    if (st == recman::kRecordLocked) return RekeyOutcome::kStoppedHeld;
    check_file_error("write", f.new_contacts, st);
    return RekeyOutcome::kDone;
}

// The activity noted in flight when the run was cut off: its copy made,
// the old one is deleted; otherwise the walk moves it again.
RekeyOutcome settle_in_flight(const RekeyFiles& f, const MoveJournal& j) {
    static const char kNone[kActivityKeyLength] = {};
    if (std::memcmp(j.activity_old_key, kNone, kActivityKeyLength) == 0) return RekeyOutcome::kDone;
    const std::string new_key = activity_key_text(j.activity_new_key);
    const std::string old_key = activity_key_text(j.activity_old_key);
    if (check_file_error("read", f.activities, read_record(f.activities, new_key.c_str(), nullptr)) != 0)
        return RekeyOutcome::kDone;
    const int16_t st = delete_record(f.activities, old_key.c_str());
    if (st == recman::kRecordLocked) return RekeyOutcome::kStoppedHeld;
    if (st != recman::kKeyNotFound) check_file_error("delete", f.activities, st);
    return RekeyOutcome::kDone;
}

RekeyOutcome move_activities(const RekeyFiles& f, const std::string& journal, MoveJournal& j, ActivityRecord& a) {
    const NumberKey old_key(j.old_number);
    for (;;) {
        // The start meets the first key at or after the number (4 when none equals it).
        check_file_error("start", f.activities, start_read(f.activities, 0, old_key.text));
        int16_t st = check_file_error("read forward", f.activities, read_forward(f.activities, 0, &a, sizeof a));
        if (st != 0 || std::memcmp(a.record_number, j.old_number, kRecordIdSize) != 0) return RekeyOutcome::kDone;
        const std::string from = activity_key_text(a.record_number);
        std::memcpy(a.record_number, j.new_number, kRecordIdSize);
        char key[kActivityKeyLength + 1];
        st = insert_new_activity(f.activities, a, key, a.sequence, [&](const char* to) {
            std::memcpy(j.activity_old_key, from.data(), kActivityKeyLength);
            std::memcpy(j.activity_new_key, to, kActivityKeyLength);
            if (!write_move_journal(journal, j)) {
                // Without its note a kill here could copy the activity twice.
                std::fprintf(stderr, "rekey: the journal %s cannot be written\n", journal.c_str());
                check_file_error("write journal", f.activities, recman::kIoError);
            }
        });
        if (st == recman::kRecordLocked) return RekeyOutcome::kStoppedHeld;
        if (st == kNoFreeSequence) st = recman::kDuplicateKey;
        check_file_error("write", f.activities, st);
        st = delete_record(f.activities, from.c_str());
        if (st == recman::kRecordLocked) return RekeyOutcome::kStoppedHeld;
        check_file_error("delete", f.activities, st);
    }
}

// Before any activity moved, a contact under the new number is the copy
// only when it matches the old one but for its number: a run killed
// before the copy leaves the number free, and another station may have
// taken it since.
bool is_copy_of(const RekeyFiles& f, const MoveJournal& j, const ContactRecord& old_contact) {
    static const char kNone[kActivityKeyLength] = {};
    if (std::memcmp(j.activity_old_key, kNone, kActivityKeyLength) != 0) return true;
    auto there = std::make_unique<ContactRecord>();
    const NumberKey new_key(j.new_number);
    if (check_file_error("read", f.new_contacts, read_record(f.new_contacts, new_key.text, there.get(), sizeof *there)) != 0)
        return true;
    std::memcpy(there->record_number, old_contact.record_number, kRecordIdSize);
    // Only the stored bytes: a buffer keeps what an earlier, longer record left past them.
    if (there->length != old_contact.length) return false;
    const size_t stored = std::min<size_t>(old_contact.length, sizeof old_contact);
    return std::memcmp(there.get(), &old_contact, stored) == 0;
}

RekeyOutcome continue_move(const RekeyFiles& f, const std::string& journal, MoveJournal& j, ContactRecord& contact,
                           ActivityRecord& a) {
    const NumberKey old_number_key(j.old_number);
    const bool old_there = check_file_error("read", f.contacts,
                                            read_record(f.contacts, old_number_key.text, &contact, sizeof contact)) == 0;
    if (!contact_exists(f.new_contacts, j.new_number)) {
        if (old_there) {
            const RekeyOutcome w = write_new_contact(f, j.new_number, contact);
            if (w != RekeyOutcome::kDone) return w;
        }
    } else if (old_there && !is_copy_of(f, j, contact)) {
        remove_move_journal(journal);
        return RekeyOutcome::kNewTaken;
    }
    RekeyOutcome r = settle_in_flight(f, j);
    if (r == RekeyOutcome::kDone) r = move_activities(f, journal, j, a);
    if (r != RekeyOutcome::kDone) return r;
    const NumberKey old_key(j.old_number);
    const int16_t st = delete_record(f.contacts, old_key.text);
    if (st == recman::kRecordLocked) return RekeyOutcome::kStoppedHeld;
    if (st != recman::kKeyNotFound) check_file_error("delete", f.contacts, st);
    remove_move_journal(journal);
    return RekeyOutcome::kDone;
}

// Both numbers' named locks: 0, or the outcome of the one held elsewhere.
RekeyOutcome lock_numbers(const RekeyFiles& f, const char* old_number, const char* new_number) {
    const NumberKey old_key(old_number), new_key(new_number);
    int16_t st = lock_name(f.contacts, old_key.text);
    if (st == recman::kRecordLocked) return RekeyOutcome::kOldHeld;
    check_file_error("lock", f.contacts, st);
    st = lock_name(f.new_contacts, new_key.text);
    if (st == recman::kRecordLocked) {
        unlock_name(f.contacts, old_key.text);
        return RekeyOutcome::kNewHeld;
    }
    check_file_error("lock", f.new_contacts, st);
    return RekeyOutcome::kDone;
}

}  // namespace

RekeyOutcome check_rekey(const RekeyFiles& f, const char* old_number, const char* new_number,
                         ContactRecord& contact) {
    const NumberKey old_key(old_number), new_key(new_number);
    int16_t st = check_file_error("read", f.contacts, read_record(f.contacts, old_key.text, &contact, sizeof contact));
    if (st != 0) return RekeyOutcome::kOldMissing;
    if (std::memcmp(old_number, new_number, kRecordIdSize) == 0) return RekeyOutcome::kNewExists;
    const RekeyOutcome locked = lock_numbers(f, old_number, new_number);
    if (locked != RekeyOutcome::kDone) return locked;
    // The new number's own lock placeholder is not seen through its handle.
    if (contact_exists(f.new_contacts, new_number)) {
        release_rekey_locks(f);
        return RekeyOutcome::kNewExists;
    }
    return RekeyOutcome::kDone;
}

RekeyOutcome move_contact(const RekeyFiles& f, const char* old_number, const char* new_number,
                          ContactRecord& contact, ActivityRecord& a) {
    MoveJournal j{};
    std::memcpy(j.old_number, old_number, kRecordIdSize);
    std::memcpy(j.new_number, new_number, kRecordIdSize);
    const std::string journal = journal_path(f.data_dir.c_str(), old_number);
    if (!write_move_journal(journal, j)) return RekeyOutcome::kNoJournal;
    return continue_move(f, journal, j, contact, a);
}

void release_rekey_locks(const RekeyFiles& f) {
    unlock_name(f.new_contacts, "");
    unlock_name(f.contacts, "");
}

RekeyOutcome finish_pending_move(const RekeyFiles& f, const std::string& journal, ContactRecord& contact,
                                 ActivityRecord& a, char* old_number, char* new_number) {
    MoveJournal j{};
    if (!read_move_journal(journal, &j)) return RekeyOutcome::kDone;
    std::snprintf(old_number, kRecordIdSize + 1, "%.10s", j.old_number);
    std::snprintf(new_number, kRecordIdSize + 1, "%.10s", j.new_number);
    const RekeyOutcome locked = lock_numbers(f, j.old_number, j.new_number);
    if (locked != RekeyOutcome::kDone) return RekeyOutcome::kPendingHeld;
    const RekeyOutcome r = continue_move(f, journal, j, contact, a);
    release_rekey_locks(f);
    return r;
}
