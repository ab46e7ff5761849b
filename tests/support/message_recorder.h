// The message boxes of a test: every message the code under test shows is
// kept (its number, its text and its arguments as text) and answered by
// the next key queued, Enter once the queue is used up.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lib/messages/messages.h"

struct ShownMessage {
    int number = 0;
    std::string text;
    std::vector<std::string> args;
};

// What was shown and the answers still queued, for the whole test program.
std::vector<ShownMessage>& recorded_messages();
std::deque<uint16_t>& queued_answers();

// Keeps one message and returns its answer: installed with
// set_message_reporter (text: the message as it would be shown) or, where
// the code shows its messages through its own seam, called by a wrapper.
uint16_t record_message(int number, MessageArgs args, const char* text);

// Both lists emptied and record_message installed as the message reporter;
// stop_recording_messages puts the screen's reporter back.
void start_recording_messages();
void stop_recording_messages();
