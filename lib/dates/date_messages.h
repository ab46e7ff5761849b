// The one place the value editors, the formula compilers and the date and
// start-key walks show a message: numbered messages go to the message box
// of rows 22 and 23, texts that no numbered message covers the same way.
// Tests replace the reporter to see what was shown without a key script.
#pragma once

#include <cstdint>

#include "lib/messages/message_format.h"

// The messages shown from here.
constexpr int kMessageTooManyDecimals = 34;   // (digits, decimals)
constexpr int kMessageWrongDate = 38;
constexpr int kMessageWrongTime = 39;
constexpr int kMessageTooManyDigits = 45;     // (digits)
constexpr int kMessageFormulaError = 113;     // (error number, word, next characters)
constexpr int kMessageWalkQuestion = 205;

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
