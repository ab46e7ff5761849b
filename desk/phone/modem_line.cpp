// Sending, answering, initialising and finding the modem. Nothing waits
// in the serial layer: every wait here is a poll followed by a short sleep
// on the platform clock, so a silent line ends its wait on time.
#include "desk/phone/modem_line.h"

#include <cstring>

#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kMessageRow = 22;
constexpr int kMessageColumn = 2;
constexpr uint16_t kModemStatusMask = dev::kSerialHoldingEmpty | dev::kSerialShiftEmpty | dev::kSerialClearToSend |
                                      dev::kSerialDataSetReady;   // 6030h
constexpr int kResultOk = '0';

enum class Waited { kChar, kTimeOut, kKey };

// Which keys end a wait (or break a send off); other keys pressed are read past.
enum class KeysEnd {
    kNone,     // the keyboard is not read
    kAnyKey,
    kEscOnly,
};

// Until the modem has a character or the time is up, or a key of `keys_end` is pressed.
Waited wait_for_char(dev::SerialPort& line, int ms, KeysEnd keys_end, uint16_t* key_read) {
    // The line is looked at before the keyboard and the clock, so a character already there wins
    // over a key or an expired time. Keys that do not end the wait are still consumed, and
    // key_read then holds the latest of them.
    const int64_t end = monotonic_ms() + ms;
    for (;;) {
        if (line.has_char()) return Waited::kChar;
        if (keys_end != KeysEnd::kNone && key_available()) {
            const uint16_t key = get_key();
            if (key_read) *key_read = key;
            if (keys_end == KeysEnd::kAnyKey || key == keys::kEsc) return Waited::kKey;
        }
        const int64_t now = monotonic_ms();
        if (now >= end) return Waited::kTimeOut;
        // Sleeps for the time left when that is under one poll step, so the wait does not overrun
        // by a whole step.
        sleep_ms(end - now < kModemPollStepMs ? end - now : kModemPollStepMs);
    }
}

// Step 1 of a send: a second's pause; Esc breaks the send off.
bool pause_before_sending(KeysEnd keys_end) {
    // For any setting but kNone, Esc alone ends this pause, even under kAnyKey; other keys are
    // read and lost.
    const int64_t end = monotonic_ms() + 1000;
    for (;;) {
        if (keys_end != KeysEnd::kNone && key_available() && get_key() == keys::kEsc) return false;
        const int64_t now = monotonic_ms();
        if (now >= end) return true;
        sleep_ms(end - now < kModemPollStepMs ? end - now : kModemPollStepMs);
    }
}

void drop_what_the_modem_sent(dev::SerialPort& line) {
    while (line.receive() >= 0) {
    }
}

void drop_waiting_keys() {
    while (key_available()) get_key();
}

// Sending a string; any key breaks it off (kAnyKey), or none (the hang-up).
int send_text(dev::SerialPort& line, const DialString& text, bool echo, KeysEnd keys_end) {
    // Breaking off here returns 1 before anything has gone to the modem.
    if (!pause_before_sending(keys_end)) return 1;
    const int colour = run_settings().data_colour;
    for (size_t i = 0; i < text.text.size(); ++i) {
        // Clears late echoes and old result codes, so that the character read after the send is
        // taken as this one's echo. Nothing is cleared after the last character, which leaves a
        // result code that follows for wait_for_modem_answer.
        drop_what_the_modem_sent(line);
        if (keys_end != KeysEnd::kNone && key_available()) {
            get_key();
            return 1;
        }
        line.send(static_cast<unsigned char>(text.text[i]));
        const Waited waited = wait_for_char(line, kModemCharWaitMs, keys_end, nullptr);
        if (waited == Waited::kKey) return 1;
        const int got = line.receive();
        // A missing echo is no failure: the send goes on with the next character.
        if (!echo || got < 0) continue;
        // Keeps the low seven bits, so a parity bit in the eighth does not alter the character
        // shown.
        const int c = got & 0x7F;
        if (c < 32) continue;
        // The flag is looked up by the position of the character sent, not by what came back.
        const bool secret = i < text.secret.size() && text.secret[i] == '1';
        const char shown[2] = {secret ? '*' : static_cast<char>(c), '\0'};
        write_text(colour, 0, shown);
    }
    return 0;
}

}  // namespace

std::string modem_command_line(const char* setup) {
    // Null counts as empty. "ATZ  " becomes "ATZ\r", a string already ending in a carriage return
    // gets no second one, and an all-blank string comes out empty.
    std::string s = setup ? setup : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    if (!s.empty() && s.back() != '\r') s += '\r';
    return s;
}

int send_to_modem(dev::SerialPort& line, const DialString& text, bool echo) {
    return send_text(line, text, echo, KeysEnd::kAnyKey);
}

int send_to_modem(dev::SerialPort& line, const char* text, bool echo) {
    DialString s;
    s.append(text ? text : "");
    return send_text(line, s, echo, KeysEnd::kAnyKey);
}

void hang_up_modem(dev::SerialPort& line) {
    DialString s;
    s.append("ATH\r");
    // With kNone no key is read, so the send cannot be broken off and its result needs no check.
    send_text(line, s, false, KeysEnd::kNone);
}

int wait_for_modem_answer(dev::SerialPort& line) {
    int last = -1;
    // Silence uses up a try as a character does, so a dead line ends after about 1.2 seconds (10
    // times 120 ms) with -1.
    for (int i = 0; i < kModemAnswerTries; ++i) {
        uint16_t key = 0;
        if (wait_for_char(line, kModemCharWaitMs, KeysEnd::kEscOnly, &key) == Waited::kKey) return keys::kEsc;
        const int got = line.receive();
        if (got < 0) continue;
        last = got & 0x7F;
        if (last == kResultOk) return last;
    }
    return last;
}

bool initialise_modem(dev::SerialPort& line, int port, const DeskSettings& desk, std::string* why) {
    // A key left over from before would otherwise break off the first set-up string, and the port
    // would count as having no modem.
    drop_waiting_keys();
    clear_area(kMessageRow, 1, kMessageRow + 1, 78);
    show_message_at(kMessageRow, kMessageColumn, run_settings().prompt_colour, kMsgLookingForModem, port + 1);
    if (!line.open(port)) {
        // Appends, so that find_modem can gather the reasons of several ports in one text, parted
        // by "; ".
        if (why) *why += (why->empty() ? "" : "; ") + line.reason();
        return false;
    }
    // One of the four status bits is enough to go on; with none set, no string is sent.
    bool found = (line.status() & kModemStatusMask) != 0;
    if (found) {
        const std::string first = modem_command_line(desk.modem_setup[0]);
        const std::string second = modem_command_line(desk.modem_setup[1]);
        found = send_to_modem(line, first.c_str(), false) == 0;
        // Gives the modem time to act on the first string. Its answer is not checked when a second
        // string follows, since that send discards it; the wait below then judges the second.
        wait_seconds(1);
        if (found && !second.empty()) found = send_to_modem(line, second.c_str(), false) == 0;
        found = found && wait_for_modem_answer(line) == kResultOk;
        // Only a key can fail this step. The reply is not read here; the next send clears it away.
        found = found && send_to_modem(line, "AT\r", false) == 0;
    }
    // Closed on failure, so the caller can try another port on the same line object.
    if (!found) line.close();
    return found;
}

int find_modem(dev::SerialPort& line, DeskSettings& desk, std::string* why) {
    // kNoModemPort is -1 and matches no port in the loop, so without a usable stored port each one
    // is tried. With port 1 stored, the order is 1, then 0.
    int tried = kNoModemPort;
    if (desk.modem_port >= 0 && desk.modem_port < dev::kSerialPorts) {
        tried = desk.modem_port;
        if (initialise_modem(line, tried, desk, why)) return tried;
    }
    for (int port = 0; port < dev::kSerialPorts; ++port) {
        if (port == tried) continue;
        if (initialise_modem(line, port, desk, why)) {
            desk.modem_port = static_cast<int16_t>(port);
            return port;
        }
    }
    // Forgets a stored port that failed, so the next search starts straight with the loop.
    desk.modem_port = kNoModemPort;
    return kNoModemPort;
}
