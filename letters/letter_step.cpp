// The LETTER step: the letter, its printer and form, the output opened
// once, then each selected contact's address block and copies.
#include "letters/letter_step.h"

#include "letters/letter_resume.h"
#include "letters/letter_merge.h"
#include "letters/letter_step_setup.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

// Steps 5 to 7: the output, the printer's strings and the letter's form.
bool load_output_and_form(LetterStepState& s, const OutputStepParams& params) {
    StepFile parm;
    if (!open_step_file(parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys")) return false;
    const bool ok = choose_letter_output(params, kMsgPrintingLetters, s.letter.get()) &&
                    load_printer_strings(parm.handle, run_settings().output.printer_code, kMsgNoPrinterRecord) &&
                    load_letter_form(s, parm.handle);
    close_step_file(parm);
    return ok;
}

// Step 8: the channel and the printer; kDone to go on.
StepOutcome open_letter_output() {
    RunSettings& rs = run_settings();
    if (open_report_output() != 0) return rs.report_aborted ? StepOutcome::kInterrupted : StepOutcome::kFailed;
    if (check_printer_ready() == 27) {
        close_report_output();
        return StepOutcome::kInterrupted;
    }
    return StepOutcome::kDone;
}

// What the walk keeps its place in the file with, after each contact.
struct PlaceKeeping {
    LetterResume& kept;
    LetterStepState& s;
    StepCall& call;
};

bool keep_place(void* context) {
    auto* k = static_cast<PlaceKeeping*>(context);
    return keep_letters_place(k->kept, *k->call.context->restart, k->s.letter_count, k->s.printed_one, nullptr);
}

// The walk; *failed when a letter did not go out.
StepOutcome print_for_selection(LetterStepState& s, StepCall& call, LetterResume& kept, bool* failed) {
    RunSettings& rs = run_settings();
    const int copies = step_copies(*call.output);
    if (!printing_to_screen()) show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    if (!open_step_file(s.pages, rs.definitions_dir, "P6.DAT", kModeReadOnly, "open p6.dat")) return StepOutcome::kFailed;
    PlaceKeeping keeping{kept, s, call};
    StepWalkForm form = kLetterWalk;
    form.keep_state = keep_place;
    form.state_context = &keeping;
    return walk_selection(
        call, form,
        [&](WalkedRecord& r) {
            ++s.letter_count;
            if (rs.esc_flag) return RecordWork::kInterrupted;
            build_address_block(s.address, s.table, s.dictionary, r.record, s.address_title, s.codes.handle,
                                kContactCountryOffset);
            show_letter_progress(s, r);
            const LetterSent sent = print_letter_copies(s, copies);
            *failed = sent == LetterSent::kFailed;
            return sent == LetterSent::kSent ? RecordWork::kLeft : letter_stopped(sent);
        },
        reinterpret_cast<unsigned char*>(s.contact.get()), sizeof(ContactRecord));
}

// From the field table on; the caller closes the step's files.
StepOutcome print_letters(LetterStepState& s, StepCall& call) {
    if (!bind_letter_fields(s, *call.context->contacts, ReferenceSyntax::kLetter)) return StepOutcome::kFailed;
    // A missing printer or form, or a dialog left: shown already.
    if (!load_output_and_form(s, *call.output)) return StepOutcome::kFailed;
    LetterResume kept;
    find_kept_letters(kept, call);
    if (const StepOutcome opened = open_letter_output(); opened != StepOutcome::kDone) return opened;
    take_letter_layout(s);
    if (kept.goes_on) {
        // The step's start is in the file already.
        s.letter_count = kept.letter_count;
        s.printed_one = kept.printed_one;
    } else {
        send_printer_string(kStringLetterStart);
        set_letter_margins(s.layout.left_margin, s.layout.right_margin);
    }
    if (!form_in_printer(s, call.context->ask)) {
        close_report_output();
        return StepOutcome::kInterrupted;
    }
    keep_letters_start(kept, call);
    bool failed = false;
    const StepOutcome walked = print_for_selection(s, call, kept, &failed);
    return letter_walk_outcome(walked, failed, close_report_output());
}

}  // namespace

StepOutcome run_letter_print(StepCall& call) {
    if (outside_word_processor()) return run_letter_merge(call);
    LetterStepState s;
    if (!start_letter_step(s, kMsgPrintingLetters)) return StepOutcome::kFailed;
    if (!read_step_letter(s, call.step->parameter, kMsgLetterNotFound)) return StepOutcome::kFailed;
    const StepOutcome outcome = print_letters(s, call);
    close_letter_files(s);
    if (printing_to_screen()) clear_area(4, 1, 20, 78);
    return outcome;
}
