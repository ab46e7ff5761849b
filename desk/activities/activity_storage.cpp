// Reading, numbering, storing, deleting and paging one contact's
// activities, the summary pass when the activity screen ends, and the
// contact's named lock around each write and delete in multi-user mode.
#include "desk/activities/activity_storage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_layout.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/steps/activity_step.h"
#include "tasks/steps/follow_up_refresh.h"

namespace {

constexpr int kMessageRow = 22;
constexpr int kMessageColumn = 2;
constexpr char kPrivateCode[] = "PRI";
constexpr char kNoRepId[] = "NNN";
// The 14 characters from the activity code: code, follow-up date and code.
constexpr size_t kCodeAndFollowUp = sizeof(ActivityRecord::activity_code) + sizeof(ActivityRecord::follow_up_date) +
                                    sizeof(ActivityRecord::follow_up_code);
// The save blanks and tests these three fields as one run of bytes starting at activity_code. The
// assertion guards their total size; their being neighbours in ActivityRecord is a further
// condition that a layout change must keep.
static_assert(kCodeAndFollowUp == 14);
// Indexes into the form's key labels count from zero, so F2 is 1, F5 is 4 and F6 is 5.
constexpr int kF2Index = 1;
constexpr int kF5Index = 4;
constexpr int kF6Index = 5;

// Record numbers are compared as fixed-width bytes over kRecordIdSize, without relying on a
// terminator.
bool same_contact(const char* record_number, const ContactRecord& c) {
    return std::memcmp(record_number, c.record_number, kRecordIdSize) == 0;
}

void show_saving() {
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    show_message_at(kMessageRow, kMessageColumn, run_settings().prompt_colour, kMsgSavingActivity);
}

// The stored activity under the same key differs from the new stored
// form, or is missing.
bool differs_from_stored(int activities, const ActivityRecord& stored) {
    std::unique_ptr<ActivityRecord> old(new (std::nothrow) ActivityRecord());
    // Without memory for the comparison the answer is "differs", so the user gets the message
    // about change rights rather than silence.
    if (!old) return true;
    const int16_t st = check_file_error("read", activities, read_stored(activities, activity_key(stored), old.get(),
                                                                        sizeof(ActivityRecord)));
    // The fixed part and the packed notes; the bytes after them only pad.
    const size_t used = kActivityFixedLength + packed_notes_size(stored);
    return st != 0 || std::memcmp(old.get(), &stored, std::min<size_t>(used, sizeof stored)) != 0;
}

// After a save: F6 shows the F5 label again and F2 none.
void show_empty_form_labels() {
    FormDefinition* form = current_form();
    if (form == nullptr) return;
    std::memcpy(form->key_labels[kF6Index], form->key_labels[kF5Index], kFormLabelWidth);
    std::memset(form->key_labels[kF2Index], ' ', kFormLabelWidth);
    draw_key_bar();
}

// The contact's named lock on P1.DAT for one write or delete of its
// activities in multi-user mode. A lock the screen already holds on the
// contact serves and is left as it is.
class ContactLock {
public:
    // In single-user mode nothing is locked: status_ stays 0 and taken_ stays false, so refused()
    // is false and the destructor does nothing. The same holds when the contact is already locked
    // here, which leaves the release to whoever took the lock.
    ContactLock(int contacts, const ContactRecord& c) : contacts_(contacts) {
        if (run_settings().multi_user <= 1) return;
        KeyText key = KeyText().add(c.record_number, kRecordIdSize);
        std::memcpy(key_, key.c_str(), key.size());
        // save_activity holds a ContactLock while it calls store_activity, which builds a second
        // one for the same contact. This test lets the inner lock pass through without taking or
        // releasing anything, so the outer one still covers the rest of the save.
        if (held_here()) return;
        status_ = check_file_error("lock", contacts_, lock_name(contacts_, key_));
        taken_ = status_ == 0;
    }
    ~ContactLock() {
        if (taken_) check_file_error("unlock", contacts_, unlock_name(contacts_, key_));
    }
    // A copy would carry taken_ along, and two destructors would then release the same lock.
    ContactLock(const ContactLock&) = delete;
    ContactLock& operator=(const ContactLock&) = delete;
    bool refused() const { return status_ != 0; }

private:
    // The file block keeps a single held key, so a lock on another contact does not count. The key
    // is cut to the file's key length and padded with zeros because the comparison covers the
    // whole buffer.
    bool held_here() const {
        const FileControlBlock* fcb = file_block(contacts_);
        if (fcb == nullptr || !fcb->lock_held) return false;
        unsigned char padded[kKeyBufferSize] = {};
        std::memcpy(padded, key_, std::min<size_t>(std::strlen(key_), fcb->key_length));
        return std::memcmp(padded, fcb->lock_key, kKeyBufferSize) == 0;
    }
    int contacts_;
    char key_[kKeyBufferSize + 1] = {};
    int16_t status_ = 0;
    bool taken_ = false;
};

void report_held(const ContactRecord& c) {
    show_message_box(kMsgRecordInUse, record_id_text(c.record_number));
}

}  // namespace

// The copy starts at record_number and runs on into the fields behind it, so the order of the
// leading fields in ActivityRecord is part of the key format.
ActivityKey key_of(const ActivityRecord& a) {
    ActivityKey key;
    std::memcpy(key.bytes, a.record_number, kActivityKeyLength);
    return key;
}

// Empties the form but keeps what stands before activity_date in the record, so the contact's
// record number survives.
void clear_activity_from_date(WorkingActivity& w) {
    ActivityRecord& a = w.record;
    auto* from = reinterpret_cast<unsigned char*>(&a) + offsetof(ActivityRecord, activity_date);
    std::memset(from, ' ', kActivityFixedLength - offsetof(ActivityRecord, activity_date));
    // The numeric fields must be set after the blank fill, since bytes of spaces are not a zero in
    // either of them.
    a.sequence = 0;
    a.amount = 0.0;
    for (char* line : w.notes) {
        std::memset(line, ' ', kNoteLineWidth);
        line[kNoteLineWidth] = '\0';
    }
}

// Turns the packed notes into fixed-width lines for editing: each is filled with blanks first, so
// a short note line ends in spaces, and is terminated at kNoteLineWidth.
void unpack_activity(WorkingActivity& w, const ActivityRecord& stored) {
    std::memcpy(&w.record, &stored, kActivityFixedLength);
    for (int n = 0; n < kNoteLines; ++n) {
        const std::string_view line = note_line(stored, n);
        std::memset(w.notes[n], ' ', kNoteLineWidth);
        std::memcpy(w.notes[n], line.data(), line.size());
        w.notes[n][kNoteLineWidth] = '\0';
    }
}

// The record is zeroed first so that the bytes behind the packed notes are the same each time. Its
// length comes last because it depends on the size of the packed notes and on the file's record
// limits, which are passed as 0 when the handle has no file block.
void pack_activity(ActivityRecord& stored, const WorkingActivity& w, int activity_handle) {
    std::memset(&stored, 0, sizeof stored);
    std::memcpy(&stored, &w.record, kActivityFixedLength);
    std::string_view lines[kNoteLines];
    for (int n = 0; n < kNoteLines; ++n) lines[n] = std::string_view(w.notes[n], strnlen(w.notes[n], kNoteLineWidth));
    const size_t notes = pack_note_lines(stored, lines, kNoteLines);
    const FileControlBlock* fcb = file_block(activity_handle);
    stored.length = activity_length(notes, fcb ? fcb->fixed_record_length : 0, fcb ? fcb->max_record_length : 0);
}

// Gives the user's own code, or the contact's owner when that code begins with "NNN". Exactly
// three characters are written, with no terminator.
void acting_rep(const ContactRecord& c, char out[3]) {
    const char* id = run_settings().user_code;
    std::memcpy(out, std::memcmp(id, kNoRepId, 3) == 0 ? c.owner : id, 3);
}

bool is_private_activity(const ActivityRecord& a) { return std::memcmp(a.activity_code, kPrivateCode, 3) == 0; }

bool may_change_contact(const ContactRecord& c) { return can_change_record(&c, offsetof(ContactRecord, owner)) != 0; }

// A private activity is shown to users who may change the contact; other activities are shown to
// everyone who gets this far.
bool may_see_activity(const ActivityRecord& a, const ContactRecord& c) {
    return !is_private_activity(a) || may_change_contact(c);
}

// Returns 0 when the activity was read, 1 for a copy or when memory is short, else the read
// status. The date and sequence must already be in w.record, since the lookup key is built from
// it.
int load_activity(DeskHandles& handles, WorkingActivity& w, bool& private_refused, const ContactRecord& c,
                  bool& is_new, ActivityLoad load) {
    std::unique_ptr<ActivityRecord> stored(new (std::nothrow) ActivityRecord());
    if (!stored) {
        show_message_box(kMsgNoMemory);
        return 1;
    }
    std::memcpy(w.record.record_number, c.record_number, kRecordIdSize);
    private_refused = false;
    // A copy reads nothing: the fields in w stay as they are, now under this contact's number and
    // marked as new.
    if (load == ActivityLoad::kCopy) {
        is_new = true;
        return 1;
    }
    const int p4 = handles[kDeskActivities];
    const int16_t st = check_file_error("read", p4, read_stored(p4, activity_key(w.record), stored.get(),
                                                                sizeof(ActivityRecord)));
    is_new = false;
    if (st != 0) {
        acting_rep(c, w.record.account_rep);
        return st;
    }
    unpack_activity(w, *stored);
    // The fields are already in w and the result is still 0 for a refused activity, so the caller
    // must look at private_refused before showing anything.
    private_refused = !may_see_activity(w.record, c);
    return 0;
}

// Takes the key except its last byte into the record, lets the search settle the sequence, and
// rebuilds the key from the record. When no sequence is free, key keeps its old value.
bool assign_activity_sequence(WorkingActivity& w, DeskHandles& handles, ActivityKey& key) {
    std::memcpy(w.record.record_number, key.bytes, kActivityKeyLength - 1);
    char found[kActivityKeyLength + 1];
    if (!find_free_activity_sequence(handles[kDeskActivities], w.record, found)) return false;
    key = key_of(w.record);
    return true;
}

int save_activity(DeskHandles& handles, WorkingActivity& w, ContactRecord& c, bool& is_new) {
    ActivityRecord& a = w.record;
    const int p4 = handles[kDeskActivities];
    std::unique_ptr<ActivityRecord> stored(new (std::nothrow) ActivityRecord());
    if (!stored) {
        show_message_box(kMsgNoMemory);
        return kSaveNothing;
    }
    // The rights test applies to existing activities; a user without change rights can still add a
    // new one to the contact.
    if (!may_change_contact(c) && !is_new) {
        // The stored activity stays; the user hears why the edits are not kept.
        pack_activity(*stored, w, p4);
        if (differs_from_stored(p4, *stored)) show_message_box(kMsgNoChangeRights);
        return kSaveNothing;
    }
    std::memcpy(a.record_number, c.record_number, kRecordIdSize);
    char* code_and_follow_up = reinterpret_cast<char*>(&a) + offsetof(ActivityRecord, activity_code);
    // A form counts as empty when the codes, the follow-up date and the first note line are blank.
    // Text further down in the notes does not alter that.
    if (field_is_blank(code_and_follow_up, kCodeAndFollowUp) && field_is_blank(w.notes[0], kNoteLineWidth))
        return kSaveNothing;
    if (field_is_blank(a.activity_code)) {
        show_message_box(kMsgActivityCodeNeeded);
        return kSaveStay;
    }
    show_saving();
    // Control characters, zero bytes included, become blanks before storing. The unsigned cast
    // matters for accented characters: 0x84 as a signed char is -124, below a space, and would be
    // wiped.
    for (size_t i = 0; i < kCodeAndFollowUp; ++i)
        if (static_cast<unsigned char>(code_and_follow_up[i]) < ' ') code_and_follow_up[i] = ' ';
    std::memcpy(a.company_number, c.company_number, sizeof a.company_number);

    // Held until the function returns, so it spans the insert or rewrite. A refusal returns
    // kSaveStay with the edits still in w.
    ContactLock lock(handles[kDeskContacts], c);
    if (lock.refused()) {
        report_held(c);
        return kSaveStay;
    }
    // Packing waits until the blanks and the company number are in place, because the write takes
    // this packed form and not w.
    pack_activity(*stored, w, p4);
    if (is_new) {
        // Another station may have used the key meanwhile: a new activity
        // is inserted under the next free sequence, never in another's place.
        char key[kActivityKeyLength + 1];
        const int16_t st = insert_new_activity(p4, *stored, key, stored->sequence);
        // This result is tested before check_file_error because it means that the day's sequences
        // are used up, not that the file failed.
        if (st == kNoFreeSequence) {
            show_message_box(kMsgSequencesUsed, format_date(a.activity_date));
            return kSaveStay;
        }
        if (check_file_error("write", p4, st) != 0) {
            report_held(c);
            return kSaveStay;
        }
    } else if (!store_activity(handles, *stored, c)) {
        return kSaveStay;
    }
    is_new = false;
    // Brings the record as written back into the form. The summary update below reads it through
    // a, which refers to w.record.
    unpack_activity(w, *stored);
    show_empty_form_labels();
    char today[9];
    today_text(today);
    add_to_activity_summary(c, a, kLeaveFollowUp, today);
    return kSaveDone;
}

bool store_activity(DeskHandles& handles, ActivityRecord& stored, const ContactRecord& c) {
    const int p4 = handles[kDeskActivities];
    ContactLock lock(handles[kDeskContacts], c);
    if (lock.refused()) {
        report_held(c);
        return false;
    }
    if (check_file_error("write", p4, write_activity(p4, stored)) == recman::kRecordLocked) {
        report_held(c);
        return false;
    }
    return true;
}

// False covers both a refused lock, which is reported here, and a failed delete; true means the
// activity is gone.
bool delete_activity(DeskHandles& handles, const ActivityRecord& a, const ContactRecord& c) {
    const int p4 = handles[kDeskActivities];
    ContactLock lock(handles[kDeskContacts], c);
    if (lock.refused()) {
        report_held(c);
        return false;
    }
    const int16_t st = check_file_error("delete", p4, delete_record(p4, activity_key(a).c_str()));
    if (st == recman::kRecordLocked) {
        report_held(c);
        return false;
    }
    return st == 0;
}

// The two dates are tested separately because a contact's sole activity is both its first and its
// last; deleting it clears both. This must come before update_contact_follow_up, which starts its
// pass from these fields.
void forget_deleted_activity_date(ContactRecord& c, const char* date) {
    if (std::memcmp(c.last_activity_date, date, kDateSize) == 0) {
        std::memset(c.last_activity_date, 0, sizeof c.last_activity_date);
        std::memset(c.last_activity_code, 0, sizeof c.last_activity_code);
    }
    if (std::memcmp(c.first_activity_date, date, kDateSize) == 0)
        std::memset(c.first_activity_date, 0, sizeof c.first_activity_date);
}

// Starts at the contact's number followed by "999999", which no date of six digits exceeds, and
// takes the key reached from there. Browsing backwards from that key meets the contact's newest
// activity first.
ActivityKey key_after_contact_activities(DeskHandles& handles, const ContactRecord& c) {
    const int p4 = handles[kDeskActivities];
    ActivityKey start;
    std::memcpy(start.bytes, c.record_number, kRecordIdSize);
    std::memcpy(start.bytes + kRecordIdSize, "999999", 6);
    check_file_error("start", p4, start_read(p4, 0, start.bytes));
    check_file_error("read_forward", p4, read_forward(p4, 0, nullptr));
    ActivityKey after;
    check_file_error("read_key", p4, read_key(p4, after.bytes));
    after.bytes[kActivityKeyLength] = '\0';
    return after;
}

// PgUp goes to newer activities, any other key to older ones. Returns 1 with the activity in w, or
// 0 with w emptied; remembered carries the position from call to call.
int browse_activity(WorkingActivity& w, DeskHandles& handles, ActivityKey& remembered, const ContactRecord& c,
                    uint16_t key) {
    const bool newer = key == keys::kPgUp;
    const int p4 = handles[kDeskActivities];
    auto nothing = [&]() {
        clear_activity_from_date(w);
        std::memcpy(w.record.record_number, c.record_number, kRecordIdSize);
        return 0;
    };
    // Above 0, the remembered key lies beyond this contact, so going newer finds nothing while
    // going older leads back in; below 0 it is the reverse. At 0 the position is within the
    // contact and both ways are tried.
    const int side = std::memcmp(remembered.bytes, c.record_number, kRecordIdSize);
    if ((newer && side > 0) || (!newer && side < 0)) return nothing();
    std::unique_ptr<ActivityRecord> stored(new (std::nothrow) ActivityRecord());
    if (!stored) {
        show_message_box(kMsgNoMemory);
        return nothing();
    }
    auto step = [&](void* record) {
        const int16_t st = newer ? read_forward(p4, 0, record, sizeof(ActivityRecord))
                                 : read_backward(p4, 0, record, sizeof(ActivityRecord));
        return check_file_error("read f/b", p4, st);
    };
    // This first step passes over the remembered activity itself, so the loop begins with its
    // neighbour.
    if (check_file_error("start", p4, start_read(p4, 0, remembered.bytes)) == 0) step(nullptr);
    for (;;) {
        // Records vary in length, so the buffer is cleared to keep a shorter one from showing the
        // tail of the one before.
        std::memset(stored.get(), 0, sizeof(ActivityRecord));
        if (step(stored.get()) != 0) {
            // Off the end of the file: the key beyond the contact's
            // activities on that side, so that the other way finds them.
            remembered = ActivityKey{};
            if (newer) std::memset(remembered.bytes, 0xFF, kActivityKeyLength);
            else std::memcpy(remembered.bytes, c.record_number, kRecordIdSize);
            return nothing();
        }
        // Set before the contact and privacy tests, so that running into another contact leaves a
        // key the side test above can turn back from, and skipped private activities still move
        // the position.
        remembered = key_of(*stored);
        if (!same_contact(stored->record_number, c)) return nothing();
        if (!may_see_activity(*stored, c)) continue;
        unpack_activity(w, *stored);
        return 1;
    }
}

// Rule 7 takes the follow-up last saved on the screen; the other rules work it out by a pass over
// the contact's activities.
void update_contact_follow_up(DeskHandles& handles, ContactRecord& c, const char* today, uint16_t ending_key,
                              const char* last_saved_follow_up) {
    // Without change rights the contact is read again from the file, replacing what the screen
    // altered in memory.
    if (!may_change_contact(c))
        check_file_error("read", handles[kDeskContacts],
                         read_contact(handles[kDeskContacts], std::string_view(c.record_number, kRecordIdSize), c));
    show_saving();
    const int rule = run_settings().follow_up_rule;
    ActivitySummaryPass pass;
    if (rule != 7) {
        std::unique_ptr<ActivityRecord> scratch(new (std::nothrow) ActivityRecord());
        if (!scratch) {
            show_message_box(kMsgNoMemory);
            return;
        }
        // The pass starts from the contact's present dates, with the last code placed directly
        // behind the last date; the copies after the call undo that same layout.
        std::memcpy(pass.first_date, c.first_activity_date, kDateSize);
        std::memcpy(pass.last_date_and_code, c.last_activity_date, kDateSize);
        std::memcpy(pass.last_date_and_code + kDateSize, c.last_activity_code, sizeof c.last_activity_code);
        summarise_contact_activities(handles[kDeskActivities], *scratch, c, rule, today, pass, "start");
        std::memcpy(c.first_activity_date, pass.first_date, kDateSize);
        std::memcpy(c.last_activity_date, pass.last_date_and_code, kDateSize);
        std::memcpy(c.last_activity_code, pass.last_date_and_code + kDateSize, sizeof c.last_activity_code);
    }
    // Esc leaves the next follow-up alone, but the first and last activity have already been
    // brought up to date above.
    if (ending_key == keys::kEsc) return;
    if (rule == 7) {
        // An empty text means no follow-up to carry over, so the contact keeps the one it has.
        if (last_saved_follow_up[0] != '\0') std::memcpy(c.next_follow_up, last_saved_follow_up, kFollowUpSize);
        return;
    }
    if (follow_up_rule_changes(rule, pass)) store_next_follow_up(c, pass.follow_up);
}
