// The FAX LETTER step: the fax settings, the letter and the fax printer,
// then for each contact with a number to dial a private document printed,
// the fax batch run over it and the document deleted; the walk is put back
// after the batch, which closes and reopens every file.
#include "letters/fax_letter_step.h"

#include <cstring>
#include <memory>
#include <new>

#include "letters/fax_batch.h"
#include "letters/letter_messages.h"
#include "letters/letter_merge.h"
#include "letters/letter_step_setup.h"
#include "letters/work_files.h"
#include "lib/dos/run_dos_command.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"

namespace {

constexpr char kDocumentPrefix[] = "FF";

struct FaxRun {
    LetterStepState& s;
    FaxSettings settings{};
    bool failed = false;      // a contact's fax did not go out: the step ends failed
};

RecordWork fax_contact(FaxRun& run, WalkedRecord& r) {
    LetterStepState& s = run.s;
    const ContactRecord& c = *reinterpret_cast<const ContactRecord*>(r.record);
    if (field_is_blank(c.fax)) return RecordWork::kLeft;
    const std::string dial = build_fax_dial_string(c, s.codes.handle);
    if (dial.empty()) {
        const std::string number(c.record_number, strnlen(c.record_number, sizeof c.record_number));
        letter_note(("Contact " + number + " has no fax number that can be dialled; passed over").c_str());
        return RecordWork::kLeft;
    }
    ++s.letter_count;
    if (run_settings().esc_flag) return RecordWork::kInterrupted;
    build_address_block(s.address, s.table, s.dictionary, r.record, s.address_title, s.codes.handle,
                        kContactCountryOffset);
    show_letter_progress(s, r);
    WorkFile document;
    const LetterSent sent = print_fax_document(s, document);
    if (sent != LetterSent::kSent) {
        run.failed = sent == LetterSent::kFailed;
        return letter_stopped(sent);
    }
    // A batch that could not be made or run sends nothing: the step stops
    // at this contact.
    const int batch = write_fax_batch(document.path(), dial, fax_name(c), run.settings);
    document.remove();
    if (batch != kFaxBatchRan) {
        run.failed = true;
        return RecordWork::kStop;
    }
    return RecordWork::kChanged;
}

// From the fax settings on; the caller closes the step's files.
StepOutcome fax_letters(FaxRun& run, StepCall& call) {
    LetterStepState& s = run.s;
    RunSettings& rs = run_settings();
    StepFile parm;
    if (!open_step_file(parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys")) return StepOutcome::kFailed;
    const int16_t st = check_file_error("read", parm.handle, read_fax_settings(parm.handle, run.settings));
    close_step_file(parm);
    if (st != 0) return StepOutcome::kFailed;
    if (!read_step_letter(s, call.step->parameter, kMsgLetterNotFound)) return StepOutcome::kFailed;
    if (!bind_letter_fields(s, *call.context->contacts, ReferenceSyntax::kLetter)) return StepOutcome::kFailed;
    // A missing fax printer or form: shown already.
    if (!load_fax_output(s, run.settings)) return StepOutcome::kFailed;
    std::memcpy(rs.printer_form, s.form_code, 6);
    take_letter_layout(s);
    if (batch_word(fax_batch_path()).size() > kDosCommandChars) {
        letter_note(("The fax batch's path is longer than a command line may be: " + fax_batch_path()).c_str());
        return StepOutcome::kFailed;
    }
    // No batch word can hold a '"': every contact's batch would be refused.
    if (fax_batch_path().find('"') != std::string::npos) {
        letter_note(("The fax batch's path cannot hold a '\"': " + fax_batch_path()).c_str());
        return StepOutcome::kFailed;
    }
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    if (!open_step_file(s.pages, rs.definitions_dir, "P6.DAT", kModeReadOnly, "open p6.dat")) return StepOutcome::kFailed;
    const StepOutcome walked = walk_selection(
        call, kRepositionedLetterWalk, [&](WalkedRecord& r) { return fax_contact(run, r); },
        reinterpret_cast<unsigned char*>(s.contact.get()), sizeof(ContactRecord));
    return letter_walk_outcome(walked, run.failed, 0);
}

}  // namespace

// Steps 5 to 7: the fax document's output with the fax printer's strings,
// and the letter's form. false: shown already, the step ends.
bool load_fax_output(LetterStepState& s, const FaxSettings& settings, int parm_handle) {
    RunSettings& rs = run_settings();
    OutputSettings& out = rs.output;
    std::memset(&out, 0, sizeof out);
    out.destination = kToFile;
    std::memcpy(out.printer_code, settings.printer_code, sizeof settings.printer_code);
    clear_area(4, 1, 20, 78);
    show_label_at(10, 10, rs.prompt_colour, kMsgPrintingLetters);
    show_letter_title(*s.letter);
    StepFile parm{parm_handle, false};
    if (parm_handle == 0 && !open_step_file(parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys")) return false;
    const bool ok = load_printer_strings(parm.handle, out.printer_code, kMsgFaxPrinterMissing) &&
                    load_letter_form(s, parm.handle);
    close_step_file(parm);
    return ok;
}

// Steps 9.4 to 9.6: the contact's letter in a document of its own. kSent,
// or the step must end (the document is deleted then).
LetterSent print_fax_document(LetterStepState& s, WorkFile& document) {
    RunSettings& rs = run_settings();
    if (document.create_unique(kDocumentPrefix) < 0) {
        letter_note("A fax document cannot be made in the current directory");
        return LetterSent::kFailed;
    }
    put_text(rs.output.file_name, sizeof rs.output.file_name, document.path().substr(document.path().rfind('\\') + 1));
    if (open_report_output_on(document.take_fd()) != 0) return LetterSent::kFailed;
    send_printer_string(kStringLetterStart);
    set_letter_margins(s.layout.left_margin, s.layout.right_margin);
    const int printed = print_letter_pages(*s.page, s.pages.handle, s.table, s.dictionary, s.layout, s.words);
    if (close_report_output() != 0 || printed == kLetterBroken) return LetterSent::kFailed;
    return printed == 0 ? LetterSent::kSent : LetterSent::kStopped;
}

StepOutcome run_fax_letter_print(StepCall& call) {
    if (outside_word_processor()) return run_fax_letter_merge_codes(call);
    LetterStepState s;
    if (!start_letter_step(s, kMsgPrintingLetters)) return StepOutcome::kFailed;
    FaxRun run{s};
    const StepOutcome outcome = fax_letters(run, call);
    close_letter_files(s);
    return outcome;
}
