// Numbered messages, message boxes, the function-key bar, help screens and
// the plain wait of whole seconds. Message texts come from MESSAGES.SYS and
// help pages from HELP.SYS, both read-only and opened from the current
// directory; messages and the key bar use rows 22 and 23.
//
// Arguments are typed (MessageArg: an integer, a real or a text) and each
// conversion of a stored text is checked against its argument; a text whose
// conversions do not fit comes back as the raw text with a note.
#pragma once

#include <cstdint>

#include "lib/messages/message_format.h"
#include "lib/messages/message_numbers.h"

constexpr int kMaxTextArgs = 14;   // get_message_text
constexpr int kMaxShownArgs = 7;   // show_message_at, show_message_box

// The formatted text of a message, at most 132 characters, in one buffer
// that the next message overwrites. A missing file gives "Unable to open
// the message file - File Error: %d", a missing record "Message %s is
// missing" (four digits).
const char* message_text(int number, MessageArgs args);

// Writes the message at (row, column) in the colour on page 0; returns the
// length of its text.
int show_message_at_with(int row, int column, int colour, int number, MessageArgs args);

// With no terminal and no key script (nobody at the keyboard): the text as
// one line on standard error. What is shown goes there this way.
void tell_unattended(const char* text);

// A label whose figures the caller writes after it: on the screen as
// show_message_at, but never told on its own. Run unattended, the caller
// tells the line once its figures are known, with tell_label.
int show_label_at(int row, int column, int colour, int number);
// With no terminal and no key script: the message's text, a blank and the
// figures (outer blanks removed) as one line on standard error; nothing
// while the figures are blank.
void tell_label(int number, const char* figures);

// Shows the message on row 22 and message 0 on row 23 in the error colour,
// waits for a key with the clock running, restores rows 22 and 23 and
// returns the key. Run with no terminal and no key script, every message
// shown is written to standard error as well; a box then goes on at once
// (as Enter), unless its message needs an answer (message_needs_answer):
// the run then ends with 66 after saying so.
uint16_t show_message_box_with(int number, MessageArgs args);
// The same box for a text written into the program.
uint16_t show_text_box(const char* text);
// The box for a text that says why something failed, and the text on
// standard error under the program's name as well, attended or not (at a
// terminal once it is given back), where a log keeps it.
uint16_t show_text_box_and_tell(const char* text);

template <typename... A>
const char* get_message_text(int number, const A&... args) {
    static_assert(sizeof...(A) <= kMaxTextArgs, "a message takes at most 14 arguments");
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    return message_text(number, MessageArgs(list, sizeof...(A)));
}

template <typename... A>
int show_message_at(int row, int column, int colour, int number, const A&... args) {
    static_assert(sizeof...(A) <= kMaxShownArgs, "a shown message takes at most 7 arguments");
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    return show_message_at_with(row, column, colour, number, MessageArgs(list, sizeof...(A)));
}

template <typename... A>
uint16_t show_message_box(int number, const A&... args) {
    static_assert(sizeof...(A) <= kMaxShownArgs, "a shown message takes at most 7 arguments");
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    return show_message_box_with(number, MessageArgs(list, sizeof...(A)));
}

// The key bar's view of the current form: the ten 12-character labels (F1
// to F10, blank-padded, a NUL ends one early) and the key that the run
// settings mark as active (0 to 9, or -1 for none). `held` is false while
// the program holds no form block; the bar then only clears its rows.
struct KeyBarForm {
    bool held = false;
    const char* labels = nullptr;   // 120 bytes: FormDefinition offset 52
    int active_key = -1;
};
using KeyBarSource = KeyBarForm (*)();

// Until the form engine installs its source, the bar sees "no form". The
// form engine calls set_key_bar_source once with a function that reads the
// labels from the form block and the active key it keeps; nullptr puts the
// "no form" source back.
void set_key_bar_source(KeyBarSource source);
KeyBarForm current_key_bar_form();

// The text a 12-character key label (a NUL may end it early) is drawn
// with: at most 11 characters, so that a blank always parts it from the
// next key. A label longer than that loses one character: an apostrophe,
// else the last vowel inside its longest word, else its last character.
constexpr int kKeyLabelShown = 11;
void shown_key_label(const char* label, char out[kKeyLabelShown + 1]);

// Draws the current form's ten key labels on rows 22 and 23 (F1-F5 on 22,
// F6-F10 on 23, 15 columns apart from column 2), or clears columns 1 to 78
// of both rows when no form is held.
void draw_key_bar();

// Shows the help page of a 6-character id and its linked pages (PgUp the
// previous, PgDn the next); returns 1 when a page was shown, 0 when the id
// is blank, HELP.SYS does not open or the page is missing. Every id that
// begins "FLD#" shows the page "FLD#??". The screen is restored at the end.
int show_help(const char* help_id);

// Waits that many seconds: measured on the monotonic clock and slept, not
// polled (the original read the time of day in a busy loop).
void wait_seconds(int count);
