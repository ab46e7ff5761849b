// The one place the letter steps and the formatter show a numbered message
// in the message box: the message layer by default, a recorder in tests.
#pragma once

#include <cstdint>

#include "lib/messages/message_format.h"

// Shows the message and returns the key that closed it.
using LetterMessageShow = uint16_t (*)(int number, MessageArgs args);

uint16_t letter_message_with(int number, MessageArgs args);
template <typename... A>
uint16_t letter_message(int number, const A&... args) {
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    return letter_message_with(number, MessageArgs(list, sizeof...(A)));
}

// nullptr puts the message box back.
void set_letter_message_show(LetterMessageShow show);
