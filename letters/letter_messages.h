// The one place the letter steps and the formatter show a message: a
// numbered message in the message box, or a note that only informs (row
// 20 and standard error, no key wait, so an unattended run goes on). The
// message layer by default, a recorder in tests.
#pragma once

#include <cstdint>

#include "lib/messages/message_format.h"

// The number a note is shown under; its one argument is the text.
constexpr int kLetterNote = -1;

// Shows the message (or the note) and returns the key that closed it.
using LetterMessageShow = uint16_t (*)(int number, MessageArgs args);

uint16_t letter_message_with(int number, MessageArgs args);
template <typename... A>
uint16_t letter_message(int number, const A&... args) {
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    return letter_message_with(number, MessageArgs(list, sizeof...(A)));
}
void letter_note(const char* text);

// nullptr puts the message layer back.
void set_letter_message_show(LetterMessageShow show);
