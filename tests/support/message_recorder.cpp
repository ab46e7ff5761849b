// The tests' message recorder: one list of the messages shown and one
// queue of the keys that answer them.
#include "tests/support/message_recorder.h"

#include "lib/dates/date_messages.h"
#include "platform/keyboard/key_codes.h"

// The list is created at the first call and lives until the program ends, so every test file
// shares it.
std::vector<ShownMessage>& recorded_messages() {
    static std::vector<ShownMessage> shown;
    return shown;
}

std::deque<uint16_t>& queued_answers() {
    static std::deque<uint16_t> answers;
    return answers;
}

uint16_t record_message(int number, MessageArgs args, const char* text) {
    // A message without text is kept with an empty one, as a std::string cannot be made from a
    // null pointer.
    ShownMessage shown{number, text != nullptr ? text : "", {}};
    for (const MessageArg& a : args)
        shown.args.push_back(a.kind() == MessageArg::Kind::Text ? std::string(a.text()) : std::to_string(a.integer()));
    recorded_messages().push_back(shown);
    std::deque<uint16_t>& answers = queued_answers();
    if (answers.empty()) return keys::kEnter;
    const uint16_t key = answers.front();
    answers.pop_front();
    return key;
}

void start_recording_messages() {
    // Both are emptied before the reporter is installed, so answers have to be queued after this
    // call.
    recorded_messages().clear();
    queued_answers().clear();
    set_message_reporter(record_message);
}

// The recorded messages stay and can still be checked afterwards.
void stop_recording_messages() { set_message_reporter(nullptr); }
