// The automatic-letter form: the code field (F7 chooses a letter, F2
// clears both fields) and the date, the title read from the letter header
// each time the code field is left.
#include "desk/altbar/auto_letter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "desk/altbar/letter_choice.h"
#include "desk/screens/desk_save.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/records/definition_header.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Edits the letter code and date directly in `shown`, with a copy of both taken beforehand so that
// they can be put back. Each round of edit_auto_letter runs edit_form, then offers the ending key
// to kAutoLetterKeys; the actions and the loop steer the next round through the form's `start`.
// show_letter_title looks the code up and thereby decides whether the cursor may go on to the
// date. At the end the old settings are restored where needed, and only then is the contact saved.
constexpr int kRecordStart = 2;
constexpr int kCodeField = 2;
constexpr int kDateField = 3;
constexpr int kTitleRow = 8;
constexpr int kCodeColumn = 29;
constexpr int kTitleColumn = 36;
constexpr int kTitleAttribute = 15;
constexpr int kViewOnlyLevel = 12;
constexpr size_t kFullNameChars = 65;
// The next letter's code and date, kept as one piece.
constexpr size_t kLetterSettings = sizeof(ContactRecord::next_letter_code) + sizeof(ContactRecord::next_letter_date);
// Clearing, remembering and restoring all start at next_letter_code and run on for kLetterSettings
// bytes into the date. That is right only while the two fields adjoin, so a changed record layout
// stops the build here.
static_assert(offsetof(ContactRecord, next_letter_date) ==
              offsetof(ContactRecord, next_letter_code) + sizeof(ContactRecord::next_letter_code));

// After the code field: the code and its letter's title; true when the
// letter exists.
bool show_letter_title(int letters_handle, const ContactRecord& contact) {
    const RunSettings& rs = run_settings();
    // A blank code is no error: 30 blanks wipe the title of the letter shown before, and false
    // leaves the cursor's course alone.
    if (field_is_blank(contact.next_letter_code)) {
        write_text_at(kTitleRow, kTitleColumn, kTitleAttribute, std::string(30, ' ').c_str(), 0);
        return false;
    }
    char code[8];
    std::snprintf(code, sizeof code, "%6.6s", contact.next_letter_code);
    write_text_at(kTitleRow, kCodeColumn, rs.data_colour, code, 0);
    DefinitionHeader header{};
    // With handle 0 the read is skipped, so when P5.DAT could not be opened every code that is not
    // blank shows as not found.
    const bool found = letters_handle != 0 &&
                       check_file_error("read", letters_handle,
                                        read_definition_header(letters_handle, static_cast<char>(DefinitionKind::Letter),
                                                               std::string(contact.next_letter_code, 6), header)) == 0;
    char title[40];
    // Both texts are padded to cover the whole title area, so nothing of a longer title remains
    // behind a shorter one.
    if (found) std::snprintf(title, sizeof title, "%30.30s", header.title);
    else std::snprintf(title, sizeof title, "%s", "Letter not found                ");
    write_text_at(kTitleRow, kTitleColumn, kTitleAttribute, title, 0);
    return found;
}

// The form's keys: F2 clears both fields, F7 chooses a letter, Esc and F10 end it.
struct AutoLetterForm {
    ContactRecord& shown;
    int letters;
    unsigned char** records;
    int start = kCodeField;

    KeyResult clear_letter(uint16_t&) {
        std::memset(shown.next_letter_code, 0, kLetterSettings);
        clear_form_fields(kCodeField);
        start = kCodeField;
        return KeyResult::kStay;
    }
    KeyResult choose_letter(uint16_t&) {
        // The answer is not needed: without a choice pick_letter leaves the code as it was. The
        // code then in the field is painted and looked up again, so even after Esc in the menu an
        // existing letter moves the cursor to the date.
        pick_letter(shown.next_letter_code);
        paint_form_values(kCodeField, kCodeField, records);
        if (show_letter_title(letters, shown)) start = kDateField;
        return KeyResult::kStay;
    }
    KeyResult end_form(uint16_t&) { return KeyResult::kLeave; }
};

template <auto Action>
constexpr auto act = member_action<AutoLetterForm, Action>;

constexpr KeyRow<AutoLetterForm> kAutoLetterKeys[] = {
    {.key = keys::kEsc, .action = act<&AutoLetterForm::end_form>},
    {.key = keys::kF10, .action = act<&AutoLetterForm::end_form>},
    {.key = keys::kF2, .action = act<&AutoLetterForm::clear_letter>},
    {.key = keys::kF7, .action = act<&AutoLetterForm::choose_letter>},
};

}  // namespace

void edit_auto_letter(DeskHandles& handles, ContactRecord& shown, ContactRecord& saved, const char* full_name) {
    const RunSettings& rs = run_settings();
    int letters = 0;
    const int16_t opened = check_file_error("open p5.dat", 0,
                                            open_file(&letters, join_path(rs.definitions_dir, "P5.DAT"), kModeReadOnly));
    // A file that was already open keeps its usable handle. It is not closed at the end either,
    // since close_file is called only when this open returned 0.
    if (opened != 0 && opened != kAlreadyOpen) letters = 0;
    if (read_dialog_form(handles[kDeskControl], "KVPM20") != 0) {
        if (opened == 0) close_file(letters);
        return;
    }
    char name[kFullNameChars + 1] = {};
    // At most 65 characters go into the zeroed 66-byte array, so the name stays terminated even
    // when it is cut.
    std::memcpy(name, full_name, strnlen(full_name, kFullNameChars));
    // Buffer 0 is the name and buffer 1 the contact from byte 2 on. The form works on `shown`
    // itself, so an edit is in the record at once.
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(name),
                                            reinterpret_cast<unsigned char*>(&shown) + kRecordStart, nullptr, nullptr};
    draw_form();
    paint_form_values(0, 0, records);
    char remembered[kLetterSettings];
    std::memcpy(remembered, shown.next_letter_code, sizeof remembered);

    AutoLetterForm form{.shown = shown, .letters = letters, .records = records};
    uint16_t key = 0;
    for (;;) {
        int current = 0, next = 0;
        key = edit_form(kCodeField, 0, form.start, &current, &next, records);
        // The engine's next field is taken over before the key is dispatched, so that
        // clear_letter, choose_letter or the title check below can still override it.
        form.start = next;
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        const KeyResult r = dispatch_key<AutoLetterForm>(form, kAutoLetterKeys, key);
        if (r == KeyResult::kLeave) break;
        // Leaving the code field by any other key shows its letter's title.
        if (r == KeyResult::kNotMine && current == kCodeField && show_letter_title(letters, shown))
            form.start = kDateField;
    }
    // Esc leaves the settings as they were; so does F10 for a user who may only look.
    if (key == keys::kEsc || rs.access_level % 20 == kViewOnlyLevel)
        std::memcpy(shown.next_letter_code, remembered, sizeof remembered);
    // This comes after the restoring, so F10 from a user at level 12, 32 or 52 saves the contact
    // with its old code and date.
    if (key == keys::kF10) save_contact(handles, shown, saved);
    if (opened == 0) close_file(letters);
}
