// The sequence advance, the ALS activity, the refresh of a contact's
// activity dates and the follow-up walk. In multi-user mode the contact is
// changed under its record lock and read again under it, so another
// station's change made since the walk read it is not written over.
#include "letters/letter_sequence.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "letters/letter_messages.h"
#include "letters/letter_step_setup.h"
#include "lib/dates/calendar.h"
#include "lib/dates/relative_dates.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/recman/recman.h"
#include "tasks/run_progress.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/steps/new_activity.h"
#include "tasks/steps/step_walk.h"

namespace {

// Moves a contact on to the letter after the one just sent: its next letter code and date are
// replaced, an activity is inserted in P4.DAT, and its activity dates are worked out again from
// the stored activities. advance_letter_sequence does this for one contact; advance_auto_letters
// calls it over a selection, loading letters from P5.DAT as the codes change. The activity goes in
// before the contact is written, and the old contact's digest is noted in the run's progress, so a
// resumed run can tell which of the two writes was done.
bool before(const char* a, const char* b) { return std::memcmp(a, b, kDateSize) < 0; }

// Step 3: blanks, or today plus the letter's days moved off a weekend.
void due_date(const LetterDefinition& sent, char due[kDateSize]) {
    // Stays blank when no letter follows or no delay is set; the activity then gets no "Next
    // letter" line.
    std::memset(due, ' ', kDateSize);
    if (field_is_blank(sent.next_letter) || sent.days_to_next == 0) return;
    int16_t offsets[3] = {0, 0, sent.days_to_next};
    char text[9];
    date_from_today(text, due, offsets);
}

// Copies the NUL too but returns the length without it, so a following line begins one byte past
// the returned length.
size_t put_note_line(unsigned char* at, const char* text) {
    const size_t n = std::strlen(text);
    std::memcpy(at, text, n + 1);
    return n;
}

}  // namespace

// The contact must already name the following letter, because the second note line takes its code
// from there; `sent` is the letter that went out.
void write_letter_sent_activity(const ContactRecord& c, int activities, const LetterDefinition& sent, const char* due,
                                double amount, const char* error_text, ActivityRecord& a,
                                const BeforeInsert& before_insert) {
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.record_number, c.record_number, sizeof a.record_number);
    char today[9];
    today_text(today);
    std::memcpy(a.activity_date, today, kDateSize);
    std::memcpy(a.activity_code, kLetterSentCode, sizeof a.activity_code);
    a.amount = amount;
    char line[96];
    // The record fields carry no NUL, so the precisions are what stop the reads at 6 and 30 bytes.
    std::snprintf(line, sizeof line, "Sent letter: %6.6s %30.30s", sent.code, sent.title);
    size_t text = put_note_line(a.notes, line);
    if (!field_is_blank(due, kDateSize)) {
        // A due date of "20250309" is printed as 03/09/2025.
        std::snprintf(line, sizeof line, "Next letter: %6.6s to be sent on %2.2s/%2.2s/%4.4s", c.next_letter_code,
                      due + 4, due + 6, due);
        // The first line is 50 bytes, so this one starts at offset 51; its 44 bytes bring `text`
        // to 94, NULs not counted.
        text += put_note_line(a.notes + text + 1, line);
    }
    const FileControlBlock* p4 = file_block(activities);
    a.length = activity_length(text + kNoteLines, p4 ? p4->fixed_record_length : 0, p4 ? p4->max_record_length : 0);
    char key[kActivityKeyLength + 1];
    const int16_t st = insert_new_activity(activities, a, key, 0, before_insert);
    // Running out of sequence numbers raises no file error here; the caller still goes on to the
    // contact.
    if (st != kNoFreeSequence) check_file_error(error_text, activities, st);
}

// Walks the contact's activities in key order from its record number and stops at a read error or
// another contact's record.
void refresh_activity_dates(int activities, ContactRecord& c, const char* error_text) {
    // One fill covers the last date and the code behind it, so the two fields must stay adjacent.
    // The first date is not blanked and can only move earlier.
    std::memset(c.last_activity_date, ' ', sizeof c.last_activity_date + sizeof c.last_activity_code);
    char number[kRecordIdSize + 1] = {};
    std::memcpy(number, c.record_number, kRecordIdSize);
    check_file_error("start", activities, start_read(activities, 0, number));
    std::unique_ptr<ActivityRecord> a(new (std::nothrow) ActivityRecord());
    if (!a) return;
    for (;;) {
        const int16_t st = check_file_error(error_text, activities, read_forward(activities, 0, a.get(), sizeof *a));
        if (st != 0 || std::memcmp(a->record_number, c.record_number, kRecordIdSize) != 0) break;
        // Dates are stored year first, so comparing their bytes compares them in time.
        if (field_is_blank(c.first_activity_date) || !before(c.first_activity_date, a->activity_date))
            std::memcpy(c.first_activity_date, a->activity_date, kDateSize);
        // An equal date also replaces the last one: of two activities on the same day, the one
        // read later gives the code.
        if (field_is_blank(c.last_activity_date) || !before(a->activity_date, c.last_activity_date)) {
            std::memcpy(c.last_activity_date, a->activity_date, kDateSize);
            std::memcpy(c.last_activity_code, a->activity_code, sizeof c.last_activity_code);
        }
    }
}

// Returns false when the contact is left as stored: no right to change it, its lock held
// elsewhere, or the work already done before a resume.
bool advance_letter_sequence(ContactRecord& c, const LetterDefinition& sent, int activities, int contacts,
                             double amount, const SequenceTexts& texts, WalkedRecord* walked) {
    if (!can_change_record(&c, offsetof(ContactRecord, owner))) return false;
    char number[kRecordIdSize + 1] = {};
    std::memcpy(number, c.record_number, kRecordIdSize);
    // When another station holds the lock, this call must not unlock it, hence the test before the
    // early unlocks below.
    const bool held_elsewhere =
        check_file_error("lock", contacts, take_record_lock(contacts, number)) == recman::kRecordLocked;
    if (!held_elsewhere && run_settings().multi_user > 1)
        check_file_error("read", contacts, read_record(contacts, number, &c, sizeof c));
    // A resumed run's contact in flight: its activity, and after it the
    // contact, may be in the files already.
    const InFlight* resumed = walked != nullptr ? walked->resumed : nullptr;
    // Taken before the fields change, since a resumed run compares it with the contact as stored.
    const uint64_t before = record_digest(&c, sizeof c);
    char noted[kActivityKeyLength + 1];
    const bool activity_written = resumed != nullptr && noted_activity_stored(activities, *resumed, kLetterSentCode, noted);
    // Activity stored and contact different from the noted digest: both writes were done, and
    // going on would skip a letter. With an equal digest only the contact is still to be written,
    // so the insert alone is left out.
    if (activity_written && before != resumed->digest) {
        if (!held_elsewhere) check_file_error("unlock", contacts, unlock_name(contacts, number));
        return false;
    }
    std::unique_ptr<ActivityRecord> activity(new (std::nothrow) ActivityRecord());
    if (!activity) {
        if (!held_elsewhere) check_file_error("unlock", contacts, unlock_name(contacts, number));
        return false;
    }
    char old_letter[sizeof c.next_letter_code + sizeof c.next_letter_date];
    // Copies the code and the date behind it in one go, which relies on the two fields being
    // adjacent.
    std::memcpy(old_letter, c.next_letter_code, sizeof old_letter);
    // Has to come before the activity is written, whose note reads the new code from the contact.
    std::memcpy(c.next_letter_code, sent.next_letter, sizeof c.next_letter_code);
    char due[kDateSize];
    due_date(sent, due);
    std::memcpy(c.next_letter_date, due, kDateSize);
    // The activity's key goes into the run's progress, with the contact as
    // it was, before the activity is inserted.
    if (!activity_written)
        write_letter_sent_activity(c, activities, sent, due, amount, texts.write_activity, *activity,
                                   [&](const char* key) {
                                       if (walked != nullptr) note_change_in_flight(*walked, before, key, kActivityKeyLength);
                                   });
    if (held_elsewhere) {
        // The contact keeps its old values; the activity stays written.
        std::memcpy(c.next_letter_code, old_letter, sizeof old_letter);
        return false;
    }
    // After the insert, so that the letter just sent counts in the last activity date.
    refresh_activity_dates(activities, c, texts.read_activities);
    const int16_t st = write_record(contacts, number, &c);
    check_file_error("unlock", contacts, unlock_name(contacts, number));
    // A locked record leaves the contact for this run without a file error; the unlock has been
    // done by then.
    if (st == recman::kRecordLocked) return false;
    check_file_error("write", contacts, st);
    return true;
}

// Changes contacts without merging or printing a letter, and writes the activities with an amount
// of 0.
StepOutcome advance_auto_letters(StepCall& call) {
    RunSettings& rs = run_settings();
    clear_area(9, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgMovingContacts);
    LetterStepState s;
    if (!start_letter_step(s, kMsgMovingContacts)) return StepOutcome::kFailed;
    TaskRestart& restart = *call.context->restart;
    // Cleared so that no key or count already in the restart record carries over into this walk.
    std::memset(restart.resume_key, 0, sizeof restart.resume_key);
    restart.resume_done = 0;
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    StepFile activities, letters;
    if (!open_step_file(activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat") ||
        !open_step_file(letters, rs.definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat")) {
        // Also reached when P4.DAT itself did not open.
        close_step_file(activities);
        return StepOutcome::kFailed;
    }
    // Code of the letter now in s.letter, so that neighbouring contacts naming the same letter
    // share one read of P5.DAT.
    char loaded[sizeof s.letter->code] = {};
    // Each advance noted in the run's progress before its writes, as in AUTO LTR.
    const StepWalkForm form{
        .scan = ScanForm{.rights = false,
                         .read_key_first = false,
                         .report_read_key = false,
                         .upper_key = false,
                         .search_trim = 0},
        .writes = WalkWrites::kStepNotes,
        .reposition_start = "start",
        .reposition_read = "read forward",
        .put_back = PutBack::kEitherFile,
        .progress_line = ProgressLine::kStep,
    };
    const StepOutcome walked = walk_selection(
        call, form,
        [&](WalkedRecord& r) {
            ContactRecord& c = *reinterpret_cast<ContactRecord*>(r.record);
            // Counts contacts visited, including those left unchanged below.
            ++s.letter_count;
            if (std::memcmp(c.next_letter_code, loaded, sizeof loaded) != 0) {
                const int16_t st = check_file_error("read", letters.handle,
                                                    read_letter_definition(letters.handle,
                                                                           std::string_view(c.next_letter_code, 6),
                                                                           *s.letter));
                if (st != 0) {
                    letter_message(kMsgSequenceLetterMissing, MessageArg::field(c.next_letter_code, 6));
                    return RecordWork::kLeft;
                }
                // Set only after a good read, so a later contact naming a missing letter tries
                // again and gets its own message.
                std::memcpy(loaded, c.next_letter_code, sizeof loaded);
            }
            // Tested before the contact is touched, so an interruption leaves it whole for the
            // next run.
            if (rs.esc_flag) return RecordWork::kInterrupted;
            show_letter_progress(s, r);
            return advance_letter_sequence(c, *s.letter, activities.handle, r.files.data.handle, 0.0, kFollowUpTexts,
                                           &r)
                       ? RecordWork::kChanged
                       : RecordWork::kLeft;
        },
        reinterpret_cast<unsigned char*>(s.contact.get()), sizeof(ContactRecord));
    close_step_file(letters);
    close_step_file(activities);
    return letter_walk_outcome(walked, false, 0);
}
