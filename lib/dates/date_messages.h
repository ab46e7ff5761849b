// The one place the value editors, the formula compilers and the date and
// start-key walks show a message: numbered messages go to the message box
// of rows 22 and 23, texts that no numbered message covers the same way.
// Tests replace the reporter to see what was shown without a key script.
#pragma once

#include <cstdint>

#include "lib/messages/message_format.h"
#include "lib/messages/message_numbers.h"

// Shows the message (number 0: `text` instead, with no arguments) and
// returns the key that closed it.
using MessageReporter = uint16_t (*)(int number, MessageArgs args, const char* text);

uint16_t report_message_with(int number, MessageArgs args);
template <typename... A>
uint16_t report_message(int number, const A&... args) {
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    return report_message_with(number, MessageArgs(list, sizeof...(A)));
}
uint16_t report_text(const char* text);

// nullptr puts the message box back.
void set_message_reporter(MessageReporter reporter);
