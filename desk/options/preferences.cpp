// The preferences form: the work text built from the settings, edited on
// KVPM21 with the F3 and F4 schemes, and stored on F10. CONTROL.SYS is only
// read; the comm file gets the values at the desk's end (comm_file.cpp).
#include "desk/options/preferences.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "desk/comm_file.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr const char* kFormId = "KVPM21";
// Five colours of two characters each, which fill the text up to kSalutation.
constexpr int kColourChars = 10;

// The colours of the two schemes: frame, prompt, data, error, background.
constexpr char kMonochromeColours[] = "0000000007";
// Read in pairs this is frame 14, prompt 11, data 15, error 13 and background 1.
constexpr char kColourColours[] = "1411151301";

// The form's keys: F3 and F4 take a scheme's colours, Esc and F10 end it.
struct PreferencesForm {
    // The first of the records must point at this same text, or a scheme would be copied in
    // without showing on the form.
    PreferenceText& work;
    unsigned char** records;

    // Replaces only the ten colour characters, so answers already typed in the later positions
    // survive. The form is repainted from the changed text and stays open; nothing reaches the
    // settings yet.
    KeyResult take_colours(const char* colours) {
        std::memcpy(work.text, colours, kColourChars);
        paint_form_values(0, 0, records);
        return KeyResult::kStay;
    }
    KeyResult take_monochrome_scheme(uint16_t&) { return take_colours(kMonochromeColours); }
    KeyResult take_colour_scheme(uint16_t&) { return take_colours(kColourColours); }
    KeyResult end_form(uint16_t&) { return KeyResult::kLeave; }
};

template <auto Action>
constexpr auto act = member_action<PreferencesForm, Action>;

constexpr KeyRow<PreferencesForm> kPreferencesKeys[] = {
    {.key = keys::kEsc, .action = act<&PreferencesForm::end_form>},
    {.key = keys::kF10, .action = act<&PreferencesForm::end_form>},
    {.key = keys::kF3, .action = act<&PreferencesForm::take_monochrome_scheme>},
    {.key = keys::kF4, .action = act<&PreferencesForm::take_colour_scheme>},
};

// Offsets of the one-character answers that follow the colours, shared by the building and the
// storing of the text.
enum Position {
    kSalutation = 10,
    kModemPresent = 11,
    kModemPort = 12,
    kFollowUpRule = 13,
    kLetterActivity = 14,
};

// A colour as it fits its two characters.
int shown_colour(int16_t colour) { return colour >= -9 && colour <= 99 ? colour : 0; }

// "%2.2s" read as a decimal number: a leading number as far as it goes, else 0.
int16_t colour_of(const char* pair) {
    // The pairs stand side by side without separators, so each is copied out and terminated before
    // it is read. " 7" gives 7, "1 " gives 1, and two blanks give 0.
    char text[3] = {pair[0], pair[1], '\0'};
    int value = 0;
    if (std::sscanf(text, "%d", &value) != 1) return 0;
    return static_cast<int16_t>(value);
}

}  // namespace

PreferenceText preference_text(const RunSettings& run, const DeskSettings& desk) {
    PreferenceText t{};
    // Colours that would need more than two characters are shown as 0, which keeps this at fifteen
    // characters and every later offset in place. The letters and zeros at the end only hold
    // places and are all overwritten below.
    std::snprintf(t.text, sizeof t.text, "%2d%2d%2d%2d%2dFN00N", shown_colour(run.frame_colour),
                  shown_colour(run.prompt_colour), shown_colour(run.data_colour), shown_colour(run.error_colour),
                  shown_colour(run.background_colour));
    t.text[kSalutation] = desk.option_words[kOptionFormal] == 1 ? 'F' : 'I';
    t.text[kModemPresent] = desk.option_words[kOptionModemPresent] == 1 ? 'Y' : 'N';
    // The form counts ports from 1 and the setting from 0: setting 1 shows as '2', and storing
    // takes '1' off again.
    t.text[kModemPort] = desk.modem_port == 1 ? '2' : '1';
    t.text[kFollowUpRule] = run.follow_up_rule >= 0 && run.follow_up_rule <= 9 ? static_cast<char>('0' + run.follow_up_rule)
                                                                                 : '0';
    t.text[kLetterActivity] = desk.option_words[kOptionLetters] == 1 ? 'Y' : 'N';
    return t;
}

int16_t store_preferences(const PreferenceText& t, RunSettings& run, DeskSettings& desk) {
    // Only 'F' stores formal, whereas the two yes/no answers below are off only for 'N', so any
    // other character there counts as yes.
    desk.option_words[kOptionFormal] = t.text[kSalutation] == 'F' ? 1 : 0;
    desk.option_words[kOptionModemPresent] = t.text[kModemPresent] != 'N' ? 1 : 0;
    desk.modem_port = static_cast<int16_t>(t.text[kModemPort] - '1');
    run.follow_up_rule = static_cast<int16_t>(t.text[kFollowUpRule] - '0');
    desk.option_words[kOptionLetters] = t.text[kLetterActivity] != 'N' ? 1 : 0;
    // Called once all three option words are set, so that it works from the new answers.
    apply_option_words(desk, run);
    run.frame_colour = colour_of(t.text + 0);
    run.prompt_colour = colour_of(t.text + 2);
    run.data_colour = colour_of(t.text + 4);
    run.error_colour = colour_of(t.text + 6);
    run.background_colour = colour_of(t.text + 8);
    // In a text attribute the background sits in the high four bits: background 1 gives 16, and 7
    // gives 112.
    run.clear_attribute = static_cast<int16_t>(run.background_colour * 16);
    return run.clear_attribute;
}

int edit_preferences() {
    RunSettings& run = run_settings();
    DeskSettings& desk = desk_settings();
    // Editing works on this copy, so leaving with Esc has nothing to undo.
    PreferenceText work = preference_text(run, desk);

    int control = 0;
    const int16_t opened = check_file_error("open control.sys", 0, open_file(&control, "CONTROL.SYS", kModeReadOnly));
    if (opened != 0 && opened != kAlreadyOpen) return keys::kEsc;
    // A file that was already open belongs to someone else and is left open on every way out.
    const bool close_here = opened == 0;
    // Without its form the screen can't be shown, and the caller gets the same answer as for Esc.
    if (read_dialog_form(control, kFormId) != 0) {
        if (close_here) close_file(control);
        return keys::kEsc;
    }
    // The form edits the work text in place through the first record; the other records are not
    // used.
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(work.text), nullptr, nullptr, nullptr};
    draw_form();
    paint_form_values(0, 0, records);

    PreferencesForm form{.work = work, .records = records};
    uint16_t key = 0;
    int start = 0;
    for (;;) {
        int current = 0, next = 0;
        key = edit_form(0, 0, start, &current, &next, records);
        // After a help key or a scheme key, editing resumes at the position edit_form handed back,
        // not at the first field.
        start = next;
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        if (dispatch_key<PreferencesForm>(form, kPreferencesKeys, key) == KeyResult::kLeave) break;
    }
    if (close_here) close_file(control);
    // Esc and F10 both end the loop through the same action, so the key itself decides whether the
    // text is dropped or stored.
    if (key == keys::kEsc) return keys::kEsc;
    return store_preferences(work, run, desk);
}
