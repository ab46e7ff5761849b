// The letters screen's loop: the letter form (KVWP18 with an outside word
// processor, else KVPM18) edited over the letter buffer, field 0 the code,
// and the keys that end an edit run from one table. The letter shown is
// held under its named lock on P5.DAT; a checked-out letter is never
// written back from here.
#include "desk/letters/letters_screen.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "desk/altbar/letter_choice.h"
#include "desk/desk_frame.h"
#include "desk/desk_settings.h"
#include "desk/letters/contact_letter_sends.h"
#include "desk/letters/letter_editor.h"
#include "desk/letters/letter_pages.h"
#include "desk/letters/letters_screen_records.h"
#include "desk/letters/wp_handoff.h"
#include "lib/dates/value_editors.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/taskrun.h"

namespace {

constexpr int kCodeField = 0;
constexpr int kMsgLetterInUse = 55;
constexpr int kMsgDeleteQuestion = 82;
constexpr int kMsgDeleting = 170;
constexpr int kMsgNoFurtherLetter = 354;
constexpr int kMsgCheckedOutTo = 494;
constexpr int kMsgDeleteRefused = 495;
constexpr int kMsgEditRefused = 498;
constexpr int kMsgLetterFormMissing = 168;
constexpr int kMsgFormTooShort = 362;
constexpr int kShortestLetterForm = 16;
constexpr uint16_t kAltP = 0x1900;

// The screen's own conditions on a key.
constexpr uint32_t kCodeGiven = key_needs::kScreenOwn;

// The system's kind as a letter stores it: the built-in formatter is blank.
char screen_kind(char system_kind) { return static_cast<unsigned char>(system_kind) < ' ' ? ' ' : system_kind; }

bool output_recorded(char destination) {
    return destination == '1' || destination == '2' || destination == '3' || destination == kToMail ||
           destination == kToFile;
}

// The keystroke macros of the keys the editor uses are left out while it runs.
class MacrosSuspended {
public:
    MacrosSuspended() {
        static constexpr uint16_t kEditorKeys[] = {keys::kAltT, kAltP, keys::kAltS, keys::kAltJ, keys::kAltL, keys::kAltC};
        for (int i = 0; i < kMacroEntries; ++i) {
            MacroEntry& e = macro_table().entries[i];
            for (uint16_t k : kEditorKeys)
                if (e.trigger_key == k) {
                    kept_[i] = k;
                    e.trigger_key = 0;
                }
        }
    }
    ~MacrosSuspended() {
        for (int i = 0; i < kMacroEntries; ++i)
            if (kept_[i] != 0) macro_table().entries[i].trigger_key = kept_[i];
    }
    MacrosSuspended(const MacrosSuspended&) = delete;
    MacrosSuspended& operator=(const MacrosSuspended&) = delete;

private:
    uint16_t kept_[kMacroEntries] = {};
};

// A one-line question on row 23 with rows 22 and 23 saved around it.
uint16_t ask_on_row_23(const char* prompt, char* value, int length, bool phone, const char* allowed) {
    uint16_t* saved = nullptr;
    save_screen_area(&saved, 0, 22, 2, 80);
    const RunSettings& rs = run_settings();
    write_text_at(23, 0, rs.prompt_colour, std::string(79, ' ').c_str(), 0);
    write_text_at(23, 1, rs.prompt_colour, prompt, 0);
    const int column = 1 + static_cast<int>(std::strlen(prompt));
    const uint16_t key = phone ? edit_phone(value, 23, 24)
                               : edit_field(value, 23, column, length, allowed ? 'C' : 'A', allowed, 1);
    restore_screen_area(saved);
    return key;
}

struct LettersScreen {
    ContactRecord& contact;
    int p3, control, parm, p5, p6;
    char kind;   // the system's word-processor kind
    FieldDictionary& dictionary;
    LetterDefinition letter{};
    unsigned char* records[kFormRecords] = {};
    KeyText held = KeyText("L");
    bool lock_held = false;
    bool checked_out = false;
    bool is_new = false;
    bool copy_state = false;
    char copy_from[6] = {};
    int start = kCodeField;
    bool ends = false;

    bool code_blank() const { return field_is_blank(letter.code); }
    std::string_view code() const { return {letter.code, 6}; }

    bool check(uint32_t need, uint16_t) const { return need != kCodeGiven || !code_blank(); }

    void clear_letter() {
        std::memset(&letter, 0, sizeof letter);
        letter.length = kLetterDefinitionSize;
        letter.kind = static_cast<char>(DefinitionKind::Letter);
        std::memset(letter.code, ' ', sizeof letter.code);
        std::memset(letter.title, ' ', sizeof letter.title);
    }
    void clear_all() {
        clear_form_fields(kCodeField);
        clear_letter();
        paint_form_values(kCodeField, 0, records);
        start = kCodeField;
    }
    void release() {
        if (!lock_held) return;
        check_file_error("unlock", p5, unlock_name(p5, held.c_str()));
        lock_held = false;
    }
    bool read_form() {
        if (read_dialog_form(control, outside_word_processor(kind) ? "KVWP18" : "KVPM18") != 0) return false;
        draw_form();
        return true;
    }
    void show_letter() {
        read_form();
        paint_form_values(kCodeField, 0, records);
    }

    // The code entered on field 0 (Enter, or a letter reached by PgUp and
    // PgDn, or the name of a copy): the letter taken and shown.
    void open_code() {
        release();
        const KeyText key = letter_key(code());
        if (check_file_error("lock", p5, take_record_lock(p5, key.c_str())) == recman::kRecordLocked) {
            show_message_box(kMsgLetterInUse);
            held = key;
            std::memset(letter.code, ' ', sizeof letter.code);
            start = kCodeField;
            copy_state = false;
            return;
        }
        lock_held = run_settings().multi_user > 1;
        is_new = false;
        LetterDefinition found{};
        const int16_t st = check_file_error("read", p5, read_letter_definition(p5, code(), found));
        if (st == 0) {
            letter = found;
        } else if (copy_state) {
            char new_code[7] = {};
            std::memcpy(new_code, letter.code, 6);
            std::memcpy(letter.code, copy_from, 6);
            copy_letter(p5, p6, letter, new_code, kind);
        } else {
            clear_record_fields(kCodeField + 1, 0, records);
            std::memset(&letter.left_margin, 0, 8);
            preset_new_letter(letter, kind);
            is_new = true;
        }
        if (outside_word_processor(kind)) set_letter_document(letter);
        start = kCodeField + 1;
        checked_out = letter.checked_out == 'Y';
        held = key;
        if (static_cast<unsigned char>(letter.word_processor_kind) < ' ') letter.word_processor_kind = ' ';
        copy_state = false;
        paint_form_values(kCodeField, 0, records);
        // Another user's mark says the letter is not to be changed here.
        if (checked_out && !field_is_blank(letter.holder, 3) &&
            std::memcmp(letter.holder, run_settings().user_code, 3) != 0 && std::memcmp(letter.holder, "NNN", 3) != 0)
            show_message_box(kMsgCheckedOutTo, std::string(letter.holder, 3));
    }

    void store_unless_checked_out() {
        if (!code_blank() && !checked_out) store_letter(p5, letter);
    }

    KeyResult delete_shown(uint16_t&) {
        if (checked_out) {
            show_message_box(kMsgDeleteRefused);
            return KeyResult::kStay;
        }
        const uint16_t answer = show_message_box(kMsgDeleteQuestion);
        if (answer != 'Y' && answer != 'y') return KeyResult::kStay;
        show_message_at(22, 1, run_settings().error_colour, kMsgDeleting);
        delete_letter(p5, p6, letter, kind);
        release();
        clear_all();
        return KeyResult::kStay;
    }

    KeyResult edit_text(uint16_t&) {
        if (checked_out) {
            show_message_box(kMsgEditRefused);
            return KeyResult::kStay;
        }
        if (is_new || letter.word_processor_kind != kind) {
            letter.word_processor_kind = kind;
            if (!start_letter_text(p5, p6, letter, kind)) return KeyResult::kStay;
            is_new = false;
        }
        if (outside_word_processor(kind)) {
            store_letter(p5, letter);
            hand_letter_to_word_processor(letter);
        } else {
            edit_builtin_text();
        }
        show_letter();
        return KeyResult::kStay;
    }

    void edit_builtin_text() {
        FormRecord form{};
        KeyText key = KeyText("F").add_padded(std::string_view(letter.form_code, 6), 6);
        if (check_file_error("read", parm, read_record(parm, key.c_str(), &form, sizeof form)) != 0) {
            show_message_box(kMsgLetterFormMissing);
            return;
        }
        if (form.lines_per_page < kShortestLetterForm) {
            show_message_box(kMsgFormTooShort);
            return;
        }
        // A page record holds 99 lines of full width at most.
        if (form.lines_per_page > kMostPageLines) {
            show_text_box("The form has more than 99 lines per page: a page of it cannot be stored");
            return;
        }
        MacrosSuspended suspended;
        run_letter_editor(letter, p5, p6, control, dictionary, form.lines_per_page);
    }

    KeyResult copy_shown(uint16_t&) {
        release();
        std::memcpy(copy_from, letter.code, 6);
        if (prompt_new_value(reinterpret_cast<char*>(&letter), offsetof(LetterDefinition, code), 6, "Letter Name:",
                             10) == 0) {
            clear_all();
            return KeyResult::kStay;
        }
        copy_state = true;
        open_code();
        return KeyResult::kStay;
    }

    // F8: a fax number and a call type are known before the fax.
    KeyResult fax_shown(uint16_t& key) {
        if (field_is_blank(contact.fax)) {
            const uint16_t k = ask_on_row_23("Enter the FAX number: ", contact.fax, 20, true, nullptr);
            if (k == keys::kEsc || field_is_blank(contact.fax)) return KeyResult::kStay;
        }
        const char dial_type = contact.dial_type;
        if (!std::isdigit(static_cast<unsigned char>(dial_type))) {
            char type[2] = " ";
            const uint16_t k = ask_on_row_23("Enter the Call Type: ", type, 1, false, "123456");
            if (k == keys::kEsc || type[0] == ' ') return KeyResult::kStay;
            // The fax dials by the phone's dial type; the contact keeps its own.
            contact.dial_type = type[0];
        }
        const KeyResult r = send(key, true);
        contact.dial_type = dial_type;
        return r;
    }
    KeyResult print_shown(uint16_t& key) { return send(key, false); }

    KeyResult send(uint16_t&, bool fax) {
        const RunSettings& rs = run_settings();
        // The document's drive follows the documents directory's.
        if (letter.word_processor_kind > '0' && rs.documents_dir[0] != '\0' && letter.document[0] != '\0')
            letter.document[0] = rs.documents_dir[0];
        if (!checked_out) store_letter(p5, letter);
        bool sent = false;
        switch (letter.word_processor_kind) {
        case '1':
            sent = fax ? fax_letter_merge_doc(contact, letter, p6, dictionary, p3, parm)
                       : print_letter_merge_doc(contact, letter, p6, dictionary, p3, parm);
            break;
        case '2': case '3': case '5':
            sent = fax ? fax_letter_merge_codes(contact, letter, p6, dictionary, p3, parm)
                       : print_letter_merge_codes(contact, letter, p6, dictionary, p3, parm);
            break;
        case '4':
            sent = fax ? fax_letter_merge_dot(contact, letter, p6, dictionary, p3, parm)
                       : print_letter_merge_dot(contact, letter, p6, dictionary, p3, parm);
            break;
        default:
            sent = fax ? fax_letter_builtin(contact, letter, dictionary, p3, parm)
                       : print_letter_builtin(contact, letter, dictionary, p3, parm);
            break;
        }
        // Only a letter that went out is recorded as sent.
        if (sent && desk_settings().option_words[kOptionLetters] == 1 && output_recorded(rs.output.destination))
            record_sent_letter(contact, letter, fax);
        show_letter();
        return KeyResult::kStay;
    }

    KeyResult leave_letter(uint16_t& key) {
        if (code_blank()) {
            if (key != keys::kPgUp && key != keys::kPgDn) ends = true;
        } else {
            show_letter();
            release();
            clear_all();
        }
        if (key == keys::kPgUp || key == keys::kPgDn) neighbour(key == keys::kPgDn);
        return ends ? KeyResult::kLeave : KeyResult::kStay;
    }
    KeyResult store_and_leave(uint16_t& key) {
        store_unless_checked_out();
        return leave_letter(key);
    }

    // PgDn and PgUp: the letter after (or before) the held name.
    void neighbour(bool forward) {
        LetterDefinition next{};
        check_file_error("read", p5, start_read(p5, 0, held.c_str()));
        int16_t st = check_file_error("read", p5, forward ? read_forward(p5, 0, &next, sizeof next)
                                                          : read_backward(p5, 0, &next, sizeof next));
        const auto same_key = [&] {
            return std::memcmp(&next.kind, held.c_str(), std::min<size_t>(held.size(), kLetterKeyLength)) == 0 &&
                   held.size() == kLetterKeyLength;
        };
        if (st == 0 && same_key())
            st = check_file_error("read", p5, forward ? read_forward(p5, 0, &next, sizeof next)
                                                      : read_backward(p5, 0, &next, sizeof next));
        if (st != 0 || next.kind != static_cast<char>(DefinitionKind::Letter)) {
            show_message_box(kMsgNoFurtherLetter);
            return;
        }
        std::memcpy(letter.code, next.code, sizeof letter.code);
        open_code();
    }

    KeyResult check_out(uint16_t&) {
        bool checked_in = false;
        const int message = toggle_check_out(letter, run_settings().user_code, checked_out, &checked_in);
        if (checked_in) checked_out = false;
        if (message == kMsgCheckedOutTo) show_message_box(message, std::string(letter.holder, 3));
        else show_message_box(message);
        return KeyResult::kStay;
    }
};

template <auto Action>
constexpr auto act = member_action<LettersScreen, Action>;

constexpr KeyRow<LettersScreen> kLettersScreenKeys[] = {
    {.key = keys::kF2, .action = act<&LettersScreen::delete_shown>, .needs = kCodeGiven},
    {.key = keys::kF3, .action = act<&LettersScreen::edit_text>, .needs = kCodeGiven},
    {.key = keys::kF6, .action = act<&LettersScreen::copy_shown>, .needs = kCodeGiven},
    {.key = keys::kF8, .action = act<&LettersScreen::fax_shown>, .needs = kCodeGiven},
    {.key = keys::kF9, .action = act<&LettersScreen::print_shown>, .needs = kCodeGiven},
    {.key = keys::kF10, .action = act<&LettersScreen::store_and_leave>},
    {.key = keys::kPgUp, .action = act<&LettersScreen::store_and_leave>},
    {.key = keys::kPgDn, .action = act<&LettersScreen::store_and_leave>},
    {.key = keys::kEsc, .action = act<&LettersScreen::leave_letter>},
    {.key = keys::kCtrlHome, .action = act<&LettersScreen::check_out>, .needs = kCodeGiven},
};

void run_screen(LettersScreen& s) {
    for (;;) {
        int current = kCodeField, next = s.start;
        uint16_t key = edit_form(kCodeField, 0, s.start, &current, &next, s.records);
        s.start = next;
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        if (key == keys::kF7 && current == kCodeField) {
            if (pick_letter(s.letter.code) == 0) {
                s.start = kCodeField;
                continue;
            }
            paint_form_values(kCodeField, kCodeField, s.records);
            key = keys::kEnter;
        }
        if (current == kCodeField && key != keys::kEsc) {
            if (s.code_blank()) s.start = kCodeField;
            else s.open_code();
        }
        if (dispatch_key<LettersScreen>(s, kLettersScreenKeys, key) == KeyResult::kLeave || s.ends) return;
        if (s.code_blank()) {
            if (!field_is_blank(s.letter.title)) clear_form_fields(kCodeField);
            s.clear_letter();
            s.start = kCodeField;
        }
    }
}

}  // namespace

void run_letters_screen(ContactRecord& contact, int code_handle, int control_handle, int) {
    RunSettings& rs = run_settings();
    auto dictionary = std::make_unique<FieldDictionary>();
    int parm = 0, p5 = 0, p6 = 0;
    const int16_t parm_open = check_file_error("open parm.sys", 0, open_file(&parm, "PARM.SYS", kModeReadOnly));
    load_field_dictionary(*dictionary, kContactDictionaryFile, check_file_error);
    name_letter_fields(*dictionary);
    const int16_t p5_open =
        check_file_error("open p5.dat", 0, open_file(&p5, join_path(rs.definitions_dir, "P5.DAT"), kModeNormal));
    const int16_t p6_open =
        check_file_error("open p6.dat", 0, open_file(&p6, join_path(rs.definitions_dir, "P6.DAT"), kModeNormal));
    // The word processor's kind and the documents directory, as taskrun takes them.
    load_word_processor_settings();

    LettersScreen s{.contact = contact, .p3 = code_handle, .control = control_handle, .parm = parm, .p5 = p5,
                    .p6 = p6, .kind = screen_kind(rs.word_processor_kind), .dictionary = *dictionary};
    s.records[0] = reinterpret_cast<unsigned char*>(&s.letter);
    s.clear_letter();
    if (s.read_form()) {
        paint_form_values(kCodeField, 0, s.records);
        run_screen(s);
    }
    s.release();
    if (p6_open == 0) close_file(p6);
    if (p5_open == 0) close_file(p5);
    if (parm_open == 0) close_file(parm);
}
