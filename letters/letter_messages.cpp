// The letter module's message seam: the message box for numbered messages,
// row 20 and standard error for notes.
#include "letters/letter_messages.h"

#include <cstdio>
#include <string>

#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/console/console.h"

namespace {

// Shows the letter steps' messages through one replaceable function, g_show: a real message number
// goes to the message box and its closing key comes back, while a note is written out and returns
// 0 at once.
uint16_t from_message_layer(int number, MessageArgs args) {
    if (number != kLetterNote) return show_message_box_with(number, args);
    // The copy gives the C-string calls a NUL-ended text; without arguments the note is empty.
    const std::string text(args.empty() ? std::string_view() : args[0].text());
    clear_area(20, 1, 20, 78);
    write_text_at(20, 10, run_settings().prompt_colour, text.c_str(), 0);
    tell_on_stderr(text.c_str());
    return 0;
}

LetterMessageShow g_show = from_message_layer;

}  // namespace

uint16_t letter_message_with(int number, MessageArgs args) { return g_show(number, args); }

void letter_note(const char* text) { letter_message(kLetterNote, text); }

void set_letter_message_show(LetterMessageShow show) { g_show = show ? show : from_message_layer; }
