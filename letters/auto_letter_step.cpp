// The AUTO LTR step: the output opened once for the step; for each contact
// the letter it names (loaded again, with its form and margins, whenever
// it changes), its copies, and the advance along its sequence.
#include "letters/auto_letter_step.h"

#include <cstring>

#include "letters/letter_messages.h"
#include "letters/letter_resume.h"
#include "letters/letter_sequence.h"
#include "letters/letter_merge.h"
#include "letters/letter_step_setup.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

struct AutoLetterRun {
    LetterStepState& s;
    StepCall& call;
    StepFile parm;                 // open until the step ends
    StepFile letters;              // P5.DAT
    StepFile activities;           // P4.DAT
    char current[7] = {};          // the code of the letter loaded last; empty: none
    bool loaded = true;            // s holds the current letter (a resumed run reads it again first)
    bool failed = false;           // a contact's letter could not go out: the step ends failed
    LetterResume kept;             // the step's place in its file
};

// Loading the letter a contact names; false passes the contact over. The
// margins go out with a letter that changes, not with the letter loaded
// last read again by a resumed run.
bool load_sequence_letter(AutoLetterRun& run, const char* code, bool send_margins) {
    LetterStepState& s = run.s;
    if (field_is_blank(code, 6)) return false;
    const int16_t st = check_file_error("read", run.letters.handle,
                                        read_letter_definition(run.letters.handle, std::string_view(code, 6), *s.letter));
    run.current[0] = '\0';
    if (st != 0) {
        letter_message(kMsgSequenceLetterMissing, MessageArg::field(code, 6));
        return false;
    }
    if (!printing_to_screen()) show_letter_title(*s.letter);
    // A letter that cannot print passes its contacts over; the step then
    // ends failed, the others done.
    if (!load_letter_form(s, run.parm.handle) ||
        !letter_margins_usable(s.letter->code, s.letter->left_margin, s.letter->right_margin)) {
        run.failed = true;
        return false;
    }
    take_letter_layout(s);
    if (send_margins) set_letter_margins(s.layout.left_margin, s.layout.right_margin);
    std::memcpy(run.current, code, 6);
    run.current[6] = '\0';
    run.loaded = true;
    return form_in_printer(s, run.call.context->ask);
}

// The place in the file after this contact, kept before the contact's
// change is noted in flight: a resumed run that finishes the change keeps
// the letter that went out.
bool keep_place(AutoLetterRun& run) {
    return keep_letters_place(run.kept, *run.call.context->restart, run.s.letter_count, run.s.printed_one,
                              run.current);
}

RecordWork passed_over(AutoLetterRun& run) {
    keep_place(run);
    return RecordWork::kLeft;
}

// The walk of AUTO LTR: as the other letter steps', put back after a
// contact that was written; each contact's advance noted in the run's
// progress before its writes, so that a run killed in the middle of one
// finishes it when resumed, without a second activity or a second step on.
const StepWalkForm kSequenceLetterWalk{
    .scan = ScanForm{},
    .upper_value = true,
    .writes = WalkWrites::kStepNotes,
    .reposition_start = "start",
    .reposition_read = "read forward",
    .put_back = PutBack::kEitherFile,
    .progress = WalkProgress::kKept,
    .progress_line = ProgressLine::kStep,
};

// A resumed run's contact in flight: its letter went out before its
// advance began, so only what is missing of the advance is made, by the
// letter the contact names (the one sent, while the contact has not
// moved on). The next contact reads the letter loaded last again.
RecordWork finish_advance(AutoLetterRun& run, WalkedRecord& r) {
    LetterStepState& s = run.s;
    ContactRecord& c = *reinterpret_cast<ContactRecord*>(r.record);
    run.loaded = false;
    if (field_is_blank(c.next_letter_code, 6)) return RecordWork::kLeft;
    const int16_t st = check_file_error("read", run.letters.handle,
                                        read_letter_definition(run.letters.handle,
                                                               std::string_view(c.next_letter_code, 6), *s.letter));
    if (st == 0)
        advance_letter_sequence(c, *s.letter, run.activities.handle, r.files.data.handle, s.letter->amount,
                                kAutoLetterTexts, &r);
    return RecordWork::kLeft;
}

RecordWork print_and_advance(AutoLetterRun& run, WalkedRecord& r, int copies) {
    if (r.resumed != nullptr) return finish_advance(run, r);
    LetterStepState& s = run.s;
    ContactRecord& c = *reinterpret_cast<ContactRecord*>(r.record);
    ++s.letter_count;
    const bool same = run.current[0] != '\0' && std::memcmp(c.next_letter_code, run.current, 6) == 0;
    if ((!same || !run.loaded) && !load_sequence_letter(run, c.next_letter_code, !same)) return passed_over(run);
    if (run_settings().esc_flag) return RecordWork::kInterrupted;
    build_address_block(s.address, s.table, s.dictionary, r.record, s.address_title, s.codes.handle,
                        kContactCountryOffset);
    show_letter_progress(s, r);
    const LetterSent sent = print_letter_copies(s, copies);
    // A letter the output did not take is not sent: the contact stays.
    if (run_settings().output_aborted || !keep_place(run)) {
        run.failed = true;
        return RecordWork::kStop;
    }
    if (sent == LetterSent::kFailed) run.failed = true;
    // The contact moves on even when its copies were cut short.
    const bool written = advance_letter_sequence(c, *s.letter, run.activities.handle, r.files.data.handle,
                                                 s.letter->amount, kAutoLetterTexts, &r);
    if (sent != LetterSent::kSent) return letter_stopped(sent);
    return written ? RecordWork::kChanged : RecordWork::kLeft;
}

StepOutcome print_sequences(AutoLetterRun& run) {
    LetterStepState& s = run.s;
    StepCall& call = run.call;
    RunSettings& rs = run_settings();
    if (!bind_letter_fields(s, *call.context->contacts, ReferenceSyntax::kSequence)) return StepOutcome::kFailed;
    if (!open_step_file(run.parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys")) return StepOutcome::kFailed;
    if (!choose_letter_output(*call.output, kMsgPreparingMerge, nullptr) ||
        !load_printer_strings(run.parm.handle, rs.output.printer_code, kMsgNoPrinterRecord))
        return StepOutcome::kFailed;
    find_kept_letters(run.kept, call);
    if (open_report_output() != 0) return rs.report_aborted ? StepOutcome::kInterrupted : StepOutcome::kFailed;
    if (check_printer_ready() == 27) {
        close_report_output();
        return StepOutcome::kInterrupted;
    }
    if (run.kept.goes_on) {
        // The step's start is in the file already, and the letter loaded
        // last is read again for the next contact that names it.
        s.letter_count = run.kept.letter_count;
        s.printed_one = run.kept.printed_one;
        std::memcpy(run.current, run.kept.current, sizeof run.current);
        run.loaded = false;
    } else {
        send_printer_string(kStringLetterStart);
        keep_letters_start(run.kept, call);
    }
    if (!printing_to_screen()) show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    StepOutcome walked = StepOutcome::kFailed;
    if (open_step_file(run.activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat") &&
        open_step_file(run.letters, rs.definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat") &&
        open_step_file(s.pages, rs.definitions_dir, "P6.DAT", kModeReadOnly, "open p6.dat")) {
        const int copies = step_copies(*call.output);
        walked = walk_selection(
            call, kSequenceLetterWalk, [&](WalkedRecord& r) { return print_and_advance(run, r, copies); },
            reinterpret_cast<unsigned char*>(s.contact.get()), sizeof(ContactRecord));
    }
    return letter_walk_outcome(walked, run.failed, close_report_output());
}

}  // namespace

StepOutcome run_auto_letter_print(StepCall& call) {
    if (outside_word_processor()) return run_auto_letter_merge(call);
    LetterStepState s;
    if (!start_letter_step(s, kMsgPreparingMerge)) return StepOutcome::kFailed;
    AutoLetterRun run{s, call, {}, {}, {}, {}, true, false, {}};
    const StepOutcome outcome = print_sequences(run);
    close_step_file(run.letters);
    close_step_file(run.activities);
    close_step_file(run.parm);
    close_letter_files(s);
    if (printing_to_screen()) clear_area(4, 1, 20, 78);
    return outcome;
}
