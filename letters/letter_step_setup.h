// What the built-in LETTER, AUTO LTR and FAX LETTER steps share: their
// buffers and the contact's letter fields, the output settings filled from
// the step with the printer's strings, the letter's form, the progress
// line, the form-change question and the copies of one contact's letter.
#pragma once

#include <cstdint>
#include <memory>

#include "letters/control_words.h"
#include "letters/letter_fields.h"
#include "letters/letter_formatter.h"
#include "letters/letter_records.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/merge/address_block.h"
#include "lib/messages/message_numbers.h"
#include "lib/records/contact_record.h"
#include "tasks/step_type.h"
#include "tasks/steps/step_walk.h"
#include "tasks/records/task_list_records.h"

constexpr int kLetterOutputKind = 0;         // the printer dialog's kind for letters

// How the letter steps walk the selection: no key question (a key while
// letters print is the formatter's), the view rights on every record, a
// sort file or the data file itself alike; the resume key kept after each
// contact, so a killed run resumes after the last contact done.
// LETTER: the contacts are only read.
extern const StepWalkForm kLetterWalk;
// FAX LETTER: the walk is put back after a contact (its batch closes and
// reopens every file). AUTO LTR walks in a form of its own.
extern const StepWalkForm kRepositionedLetterWalk;

// What one letter step holds while it runs.
struct LetterStepState {
    std::unique_ptr<LetterDefinition> letter;
    std::unique_ptr<ContactRecord> contact;
    std::unique_ptr<LetterPage> page;
    FieldDictionary dictionary{};            // the step's copy: slots 1 to 11 are set for letters
    FieldRef table[kDictionarySlots] = {};
    char address[kAddressBlockSize] = {};
    char today[kTodayTextSize] = {};
    int32_t letter_count = 0;                // field 3
    int32_t walked_records = -1;             // records of the walked file, once known
    LetterLayout layout;
    ControlWordState words;
    bool address_title = false;              // the letter keeps field 37 in the address
    char form_code[7] = {};
    bool printed_one = false;                // a letter of this step went out: a page end comes first
    StepFile codes;                          // P3.DAT
    StepFile dictionary_file;                // DDB.SYS
    StepFile pages;                          // P6.DAT
};

// The step's start: rows 10 to 20 cleared and `message` (0: none) at row 10; the
// three buffers (message 30 when memory is short). false: the step fails.
bool start_letter_step(LetterStepState& s, int message);

// "%6.6s %30.30s" of the letter's code and title at row 10, column 42.
void show_letter_title(const LetterDefinition& letter);

// Reads the letter "L%6.6s" of P5.DAT (definitions directory) into
// s.letter; message `missing` with the code when it is not there, a note
// when its margins give no line the formatter can print.
bool read_step_letter(LetterStepState& s, const char* code, int missing);

// DDB.SYS and P3.DAT opened read-only (the caller's P3.DAT when
// `code_handle` names one); the field table bound over the contact buffer
// and the address block, field 1 today, field 3 the count.
bool bind_letter_fields(LetterStepState& s, const FieldDictionary& contacts, ReferenceSyntax syntax,
                        int code_handle = 0);

// The output settings of the run from the step's parameter record; the
// printer dialog when none is chosen (after F9 the step's message is shown
// again). false when the user left the dialog.
bool choose_letter_output(const OutputStepParams& params, int message, const LetterDefinition* letter);

// The printer's control strings for a printer or file destination (the
// screen and e-mail end pages and lines the DOS way). Message `missing`
// with the code when PARM.SYS has no such printer; false then.
bool load_printer_strings(int parm_handle, const char* printer_code, int missing);

// The letter's form: lines per page, single sheets and the form code into
// s.layout and s.form_code. Message 152 and false when it is missing.
bool load_letter_form(LetterStepState& s, int parm_handle);

// The letter's margins, first page and key into s.layout.
void take_letter_layout(LetterStepState& s);

// With the confirm flag set, a form other than the one in the printer and
// a printer port: message 154 asks for the form; false after Esc. The
// form in the printer becomes the letter's otherwise.
bool form_in_printer(const LetterStepState& s, int confirm);

// The output goes to a printer port, to the screen.
bool printing_to_port();
bool printing_to_screen();

// "%10.10s %30.30s (%ld/%ld)" at row 12 (not on a screen report).
void show_letter_progress(LetterStepState& s, const WalkedRecord& r);

// How one contact's letter went.
enum class LetterSent {
    kSent,      // every copy went out
    kStopped,   // the user stopped it (Esc at a key or the sheet question)
    kFailed,    // its text broke off, or the output failed: it did not go out
};

// Prints `copies` copies of the current letter for the contact: a page end
// before every letter of the step but the first; on a printer with single
// sheets message 153 before each. The step ends unless kSent.
LetterSent print_letter_copies(LetterStepState& s, int copies);
// What the walk makes of a letter that did not go out: the user's stop
// breaks the step off, a failure ends it.
inline RecordWork letter_stopped(LetterSent sent) {
    return sent == LetterSent::kStopped ? RecordWork::kInterrupted : RecordWork::kStop;
}

// The copies count of the step's record (16 bits, signed).
int step_copies(const OutputStepParams& params);

// Closes what the step opened of its own (P3.DAT, DDB.SYS, P6.DAT).
void close_letter_files(LetterStepState& s);

// The outcome of a step that could not start: the run counts as interrupted.
inline StepOutcome letter_step_failed() { return StepOutcome::kFailed; }
// The outcome after the walk: failed when a letter failed (`failed`) or
// the output did not close whole (`closed` not 0), else by esc_flag.
StepOutcome letter_walk_outcome(StepOutcome walked, bool failed, int closed);
