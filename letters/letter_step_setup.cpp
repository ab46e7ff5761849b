// The set-up and the per-contact printing shared by the built-in letter
// steps, in the order the steps use them.
#include "letters/letter_step_setup.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "letters/letter_messages.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/output_records.h"
#include "lib/output/printer_setup.h"
#include "lib/output/report_output.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Reads at most n characters and stops at a NUL, so an unterminated record field can be passed.
// Blanks and control characters are stripped from the end only, and an all-blank field gives an
// empty string. Without the cast to unsigned, bytes from 80h up would count as negative where char
// is signed and be stripped as well.
std::string trimmed(const char* text, size_t n) {
    std::string s(text, strnlen(text, n));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

// The key is the record letter and then the code padded to six characters, seven in all. The
// length is measured first, so a full six-character field without a NUL and a shorter string both
// work.
KeyText parm_key(char letter, const char* code) { return KeyText().add(&letter, 1).add_padded(std::string_view(code, strnlen(code, 6)), 6); }

}  // namespace

const StepWalkForm kLetterWalk{
    .scan = ScanForm{},
    .upper_value = true,
    .progress = WalkProgress::kKept,
    .progress_line = ProgressLine::kStep,
};
const StepWalkForm kRepositionedLetterWalk{
    .scan = ScanForm{},
    .upper_value = true,
    .reposition_start = "start",
    .reposition_read = "read forward",
    .put_back = PutBack::kEitherFile,
    .progress = WalkProgress::kKept,
    .progress_line = ProgressLine::kStep,
};

bool start_letter_step(LetterStepState& s, int message) {
    const RunSettings& rs = run_settings();
    clear_area(10, 1, 20, 78);
    // "Printing letters" is a label: read_step_letter tells it with its letter.
    if (message == kMsgPrintingLetters) show_label_at(10, 10, rs.prompt_colour, message);
    else if (message != 0) show_message_at(10, 10, rs.prompt_colour, message);
    // With nothrow a shortage of memory leaves a null pointer, which is tested below and becomes a
    // message instead of an exception. The state then holds either all three buffers or none.
    s.letter.reset(new (std::nothrow) LetterDefinition());
    s.contact.reset(new (std::nothrow) ContactRecord());
    s.page.reset(new (std::nothrow) LetterPage());
    if (s.letter && s.contact && s.page) return true;
    s.letter.reset();
    s.contact.reset();
    s.page.reset();
    letter_message(kMsgNoMemory);
    return false;
}

void show_letter_title(const LetterDefinition& letter) {
    char line[48];
    // The precisions stop the reading at 6 and 30 characters, so the record's fields need no NUL.
    // The text is 37 characters at most.
    std::snprintf(line, sizeof line, "%6.6s %30.30s", letter.code, letter.title);
    write_text_at(10, 42, run_settings().data_colour, line, 0);
}

bool read_step_letter(LetterStepState& s, const char* code, int missing) {
    StepFile letters;
    if (!open_step_file(letters, run_settings().definitions_dir, "P5.DAT", kModeReadOnly, "open p5.dat")) return false;
    // Six bytes are read from `code` whatever they hold, so the caller must pass a full,
    // blank-padded field. The file is closed before the status is looked at, so a missing letter
    // leaves nothing open.
    const int16_t st = check_file_error("read", letters.handle, read_letter_definition(letters.handle, std::string_view(code, 6), *s.letter));
    close_step_file(letters);
    if (st != 0) {
        letter_message(missing, MessageArg::field(code, 6));
        return false;
    }
    show_letter_title(*s.letter);
    // Unattended, the step's progress line once, with the letter it prints.
    char title[48];
    std::snprintf(title, sizeof title, "%6.6s %30.30s", s.letter->code, s.letter->title);
    tell_label(kMsgPrintingLetters, title);
    return letter_margins_usable(s.letter->code, s.letter->left_margin, s.letter->right_margin);
}

// Needs the buffers of start_letter_step, because the table is built over the contact's address.
// When it returns false, files already opened stay in `s` for close_letter_files.
bool bind_letter_fields(LetterStepState& s, const FieldDictionary& contacts, ReferenceSyntax syntax,
                        int code_handle) {
    const RunSettings& rs = run_settings();
    // The step works on its own copy, since setting up the letter fields changes dictionary slots
    // and the caller's dictionary has to stay as it was.
    std::memcpy(&s.dictionary, &contacts, sizeof s.dictionary);
    if (!open_step_file(s.dictionary_file, rs.data_dir, kContactDictionaryFile, kModeReadOnly, "open ddb"))
        return false;
    if (code_handle != 0) s.codes = StepFile{code_handle, false};
    else if (!open_step_file(s.codes, rs.data_dir, "P3.DAT", kModeReadOnly, "open p3.dat"))
        return false;
    build_letter_field_table(s.table, s.dictionary, reinterpret_cast<unsigned char*>(s.contact.get()), s.address);
    set_today_field(s.table, s.dictionary, s.today);
    // The counter is bound by address: the walk only increments s.letter_count and the next letter
    // prints the new number. From here on `s` must not move, nor its contact buffer be replaced.
    bind_counter_field(s.table, kFieldRecordCount, &s.letter_count);
    s.layout.syntax = syntax;
    return true;
}

bool choose_letter_output(const OutputStepParams& params, int message, const LetterDefinition* letter) {
    RunSettings& rs = run_settings();
    OutputSettings& out = rs.output;
    // The output settings are shared by the whole run, so they are cleared first and nothing of an
    // earlier step's printer or file carries over.
    std::memset(&out, 0, sizeof out);
    out.destination = params.output_device;
    std::memcpy(out.printer_code, params.printer_code, sizeof params.printer_code);
    std::memcpy(out.file_name, params.output_file, sizeof out.file_name);
    // A destination from '$' up was chosen in the step. A lower byte, such as a blank or 0, means
    // none was, and the dialog asks for it.
    if (out.destination >= '$') return true;
    if (printer_setup_dialog(kLetterOutputKind) != keys::kF9) return false;
    clear_area(4, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, message);
    if (letter) show_letter_title(*letter);
    return true;
}

// Runs after choose_letter_output, whose destination decides here whether a printer record is
// needed at all. The screen and e-mail never read PARM.SYS.
bool load_printer_strings(int parm_handle, const char* printer_code, int missing) {
    OutputSettings& out = run_settings().output;
    if (out.destination == kToScreen || out.destination == kToMail) {
        use_dos_page_and_line_ends(out);
        return true;
    }
    PrinterRecord printer{};
    const int16_t st = check_file_error("read", parm_handle,
                                        read_stored(parm_handle, parm_key(kPrinterKeyLetter, printer_code), &printer,
                                                    sizeof printer, true));
    if (st != 0) {
        letter_message(missing, trimmed(printer_code, 6));
        return false;
    }
    std::memcpy(out.control_strings, printer.control_strings, sizeof out.control_strings);
    out.printer_type = printer.printer_type;
    return true;
}

bool load_letter_form(LetterStepState& s, int parm_handle) {
    FormRecord form{};
    const int16_t st = check_file_error("read", parm_handle,
                                        read_stored(parm_handle, parm_key(kFormKeyLetter, s.letter->form_code), &form,
                                                    sizeof form, true));
    if (st != 0) {
        letter_message(kMsgFormMissing);
        return false;
    }
    s.layout.lines_per_page = form.lines_per_page;
    s.layout.sheet_feed = form.single_sheets == 'N';
    // The first byte of the stored key is the record letter, so the form code starts one further
    // on. It is kept with a NUL because form_in_printer both compares it and shows it.
    std::memcpy(s.form_code, form.key + 1, 6);
    s.form_code[6] = '\0';
    return true;
}

void take_letter_layout(LetterStepState& s) {
    const LetterDefinition& l = *s.letter;
    s.layout.left_margin = l.left_margin;
    s.layout.right_margin = l.right_margin;
    s.layout.first_page = l.first_page;
    // The key is copied as one run of bytes starting at `kind`, so it depends on the order of the
    // members that follow `kind` in LetterDefinition.
    std::memcpy(s.layout.key, &l.kind, kLetterKeyLength);
    s.address_title = l.address_title == 'Y';
}

bool printing_to_port() {
    const char d = run_settings().output.destination;
    return d >= '1' && d <= '3';
}

bool printing_to_screen() { return run_settings().output.destination == kToScreen; }

bool form_in_printer(const LetterStepState& s, int confirm) {
    RunSettings& rs = run_settings();
    // The question stands last in the condition, so it is asked only when the three tests before
    // it hold. After Esc the remembered form stays unchanged. In all other cases it is replaced,
    // even when nothing was asked, and a next letter on the same form raises no question.
    if (confirm && std::memcmp(s.form_code, rs.printer_form, 6) != 0 && printing_to_port() &&
        letter_message(kMsgLoadForm, s.form_code) == keys::kEsc)
        return false;
    std::memcpy(rs.printer_form, s.form_code, 6);
    return true;
}

void show_letter_progress(LetterStepState& s, const WalkedRecord& r) {
    if (printing_to_screen()) return;
    if (s.walked_records < 0) {
        const int walk = r.files.walk();
        // Set to 0 before the file is asked, so a failed status call is not repeated for each
        // contact; the line then shows a total of 0.
        s.walked_records = 0;
        if (stat_file(walk) == 0)
            if (const FileControlBlock* fcb = file_block(walk)) s.walked_records = static_cast<int32_t>(fcb->record_count);
    }
    const auto* c = reinterpret_cast<const char*>(r.record);
    char line[80];
    std::snprintf(line, sizeof line, "%10.10s %30.30s (%ld/%ld)", c + 2, c + 12, static_cast<long>(s.letter_count),
                  static_cast<long>(s.walked_records));
    write_text_at(12, 10, run_settings().data_colour, line, 0);
}

// With a count of 0 or less the loop does not run, and the contact counts as sent without a page
// printed.
LetterSent print_letter_copies(LetterStepState& s, int copies) {
    const RunSettings& rs = run_settings();
    for (int copy = 0; copy < copies && !rs.esc_flag; ++copy) {
        // The flag outlasts the contact: two contacts with two copies each get three page ends,
        // before the second, third and fourth letter. None is sent here after the last one.
        if (s.printed_one) send_printer_string(kStringPageEnd);
        s.printed_one = true;
        if (s.layout.sheet_feed && printing_to_port() && letter_message(kMsgNextSheet) == keys::kEsc)
            return LetterSent::kStopped;
        const int printed = print_letter_pages(*s.page, s.pages.handle, s.table, s.dictionary, s.layout, s.words);
        // Failure is tested before the user's stop, so an aborted output is reported as failed
        // whatever the formatter returned.
        if (rs.output_aborted || printed == kLetterBroken) return LetterSent::kFailed;
        if (printed != 0) return LetterSent::kStopped;
    }
    return rs.output_aborted ? LetterSent::kFailed : LetterSent::kSent;
}

// The cast keeps the sign of the 16-bit field: a stored FFFFh becomes -1, and print_letter_copies
// then prints nothing.
int step_copies(const OutputStepParams& params) { return static_cast<int16_t>(params.copies); }

void close_letter_files(LetterStepState& s) {
    close_step_file(s.pages);
    close_step_file(s.codes);
    close_step_file(s.dictionary_file);
}

StepOutcome letter_walk_outcome(StepOutcome walked, bool failed, int closed) {
    // Failure outranks Esc. An output that did not close whole fails the step even when each
    // letter was printed, and esc_flag is looked at only after that.
    if (walked == StepOutcome::kFailed || failed || closed != 0) return StepOutcome::kFailed;
    return run_settings().esc_flag ? StepOutcome::kInterrupted : StepOutcome::kDone;
}
