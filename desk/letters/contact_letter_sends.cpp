// One letter sent to the contact on the desk's screen: the built-in print
// and fax over the letter steps' formatter and fax batch (one contact, one
// copy, the desk's stop rules: any key stops, a stop ends only this
// print), and the word-processor merges of the letter merge for one
// contact. Each says whether the letter went out.
#include "desk/letters/contact_letter_sends.h"

#include <cstring>
#include <string>

#include "letters/fax_batch.h"
#include "letters/fax_letter_step.h"
#include "letters/letter_formatter.h"
#include "letters/letter_merge.h"
#include "letters/letter_messages.h"
#include "letters/letter_step_setup.h"
#include "letters/work_files.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/output/printer_setup.h"
#include "lib/output/report_output.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kDeskLetterOutputKind = 2;   // the printer dialog's kind for the desk's letters

// A stop while the letter prints ends this print only: the desk's task
// list does not count as interrupted by it.
class EscFlagKept {
public:
    EscFlagKept() : saved_(run_settings().esc_flag) { run_settings().esc_flag = 0; }
    ~EscFlagKept() { run_settings().esc_flag = saved_; }
    EscFlagKept(const EscFlagKept&) = delete;
    EscFlagKept& operator=(const EscFlagKept&) = delete;

private:
    int16_t saved_;
};


// Rows 4 to 20 cleared with message 172; the letter and contact copied,
// P6.DAT open, the field table bound in the desk's syntax, the layout
// taken with the desk's stop rule.
bool start_desk_letter(LetterStepState& s, const ContactRecord& contact, const LetterDefinition& letter,
                       FieldDictionary& dictionary, int code_handle) {
    clear_area(4, 1, 20, 78);
    if (!start_letter_step(s, kMsgPrintingLetters)) return false;
    *s.letter = letter;
    *s.contact = contact;
    if (!letter_margins_usable(letter.code, letter.left_margin, letter.right_margin)) return false;
    if (!open_step_file(s.pages, run_settings().definitions_dir, "P6.DAT", kModeReadOnly, "open p6.dat") ||
        !bind_letter_fields(s, dictionary, ReferenceSyntax::kDesk, code_handle))
        return false;
    take_letter_layout(s);
    s.layout.any_key_stops = true;
    build_address_block(s.address, s.table, s.dictionary, reinterpret_cast<unsigned char*>(s.contact.get()),
                        s.address_title, s.codes.handle, kContactCountryOffset);
    return true;
}

// Steps 5 to 8 of the print: the output, the printer, the form question,
// the one letter. true when it all went out.
bool print_on_output(LetterStepState& s) {
    RunSettings& rs = run_settings();
    if (open_report_output() != 0) return false;
    if (check_printer_ready() == 27) {
        close_report_output();
        return false;
    }
    send_printer_string(kStringLetterStart);
    set_letter_margins(s.layout.left_margin, s.layout.right_margin);
    if (!form_in_printer(s, 1)) {
        close_report_output();
        return false;
    }
    LetterSent sent;
    {
        const EscFlagKept kept;
        sent = print_letter_copies(s, 1);
    }
    const bool aborted = rs.output_aborted;
    return close_report_output() == 0 && sent == LetterSent::kSent && !aborted;
}

}  // namespace

bool print_letter_builtin(const ContactRecord& contact, const LetterDefinition& letter, FieldDictionary& dictionary,
                          int p3_handle, int parm_handle) {
    if (printer_setup_dialog(kDeskLetterOutputKind) != keys::kF9) return false;
    LetterStepState s;
    bool printed = false;
    if (start_desk_letter(s, contact, letter, dictionary, p3_handle)) {
        // [3] has no count behind it here: it prints as nothing.
        bind_counter_field(s.table, kFieldRecordCount, nullptr);
        printed = load_letter_form(s, parm_handle) && print_on_output(s);
    }
    close_letter_files(s);
    return printed;
}

bool fax_letter_builtin(const ContactRecord& contact, const LetterDefinition& letter, FieldDictionary& dictionary,
                        int p3_handle, int parm_handle) {
    RunSettings& rs = run_settings();
    clear_area(4, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgPrintingLetters);
    FaxSettings settings{};
    if (check_file_error("read", parm_handle, read_fax_settings(parm_handle, settings)) != 0) return false;
    LetterStepState s;
    WorkFile document;
    bool handed = false;
    // The fax output reads the letter's form (152) and the fax printer (49).
    if (start_desk_letter(s, contact, letter, dictionary, p3_handle) && load_fax_output(s, settings, parm_handle)) {
        // Only a plain number reaches the fax program's command line.
        const std::string dial = field_is_blank(contact.fax) ? std::string() : build_fax_dial_string(contact, p3_handle);
        if (dial.empty()) {
            letter_note("The contact has no fax number that can be dialled: nothing is faxed");
        } else {
            LetterSent sent;
            {
                const EscFlagKept kept;
                sent = print_fax_document(s, document);
            }
            if (sent == LetterSent::kSent)
                handed = write_fax_batch(document.path(), dial, fax_name(contact), settings, FaxRunner::kCompdesk) ==
                             kFaxBatchRan &&
                         rs.dos_commands_allowed;
        }
    }
    document.remove();
    close_letter_files(s);
    return handed;
}

bool print_letter_merge_doc(const ContactRecord& contact, const LetterDefinition& letter, int, FieldDictionary& dictionary,
                            int p3_handle, int parm_handle) {
    return merge_letter_for_contact({contact, letter, dictionary, p3_handle, parm_handle, false});
}

bool print_letter_merge_codes(const ContactRecord& contact, const LetterDefinition& letter, int,
                              FieldDictionary& dictionary, int p3_handle, int parm_handle) {
    return merge_letter_for_contact({contact, letter, dictionary, p3_handle, parm_handle, false});
}

bool print_letter_merge_dot(const ContactRecord& contact, const LetterDefinition& letter, int, FieldDictionary& dictionary,
                            int p3_handle, int parm_handle) {
    return merge_letter_for_contact({contact, letter, dictionary, p3_handle, parm_handle, false});
}

bool fax_letter_merge_doc(const ContactRecord& contact, const LetterDefinition& letter, int, FieldDictionary& dictionary,
                          int p3_handle, int parm_handle) {
    return merge_letter_for_contact({contact, letter, dictionary, p3_handle, parm_handle, true});
}

bool fax_letter_merge_codes(const ContactRecord& contact, const LetterDefinition& letter, int,
                            FieldDictionary& dictionary, int p3_handle, int parm_handle) {
    return fax_merge_for_contact({contact, letter, dictionary, p3_handle, parm_handle, true});
}

bool fax_letter_merge_dot(const ContactRecord& contact, const LetterDefinition& letter, int, FieldDictionary& dictionary,
                          int p3_handle, int parm_handle) {
    return merge_letter_for_contact({contact, letter, dictionary, p3_handle, parm_handle, true});
}
