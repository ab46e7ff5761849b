// The conversation with a Hayes modem on a serial port: sending a command
// a character at a time with its echo, waiting for the result code,
// initialising a port and finding the modem on COM1 or COM2. The keyboard
// is polled between characters (a key breaks a send off); every wait runs
// on the monotonic clock.
#pragma once

#include <string>

#include "desk/desk_settings.h"
#include "desk/phone/dial_string.h"
#include "platform/devices/serial_port.h"

// How long the modem has for each character, and the poll step.
constexpr int kModemCharWaitMs = 120;
constexpr int kModemPollStepMs = 5;
constexpr int kModemAnswerTries = 10;
constexpr int kNoModemPort = -1;

// Sends the text; with echo on, each echoed character of code 32 to 127 is
// written at the cursor in the data colour ('*' for a secret character).
// 1 when a key broke the send off, else 0.
int send_to_modem(dev::SerialPort& line, const DialString& text, bool echo);
int send_to_modem(dev::SerialPort& line, const char* text, bool echo);
// The hang-up "ATH\r": sent whatever keys are pressed meanwhile, so a call
// broken off by a key never leaves the modem off the hook.
void hang_up_modem(dev::SerialPort& line);

// Up to ten characters, each given 12 hundredths: '0' (the result code
// OK) ends the wait at once. The last character read, '0', or 27 when Esc
// broke the wait off (-1 when the modem said nothing).
int wait_for_modem_answer(dev::SerialPort& line);

// Opens the port (0 COM1, 1 COM2) and initialises the modem on it with the
// desk's two set-up strings. True when a modem answered; the port then
// stays open. Otherwise it is closed and `why` tells a port that could
// not be opened.
bool initialise_modem(dev::SerialPort& line, int port, const DeskSettings& desk, std::string* why);

// The port the comm block names first, then COM1 and COM2 (the one just
// tried passed over): the first that initialises becomes the desk's modem
// port, left open on `line`; kNoModemPort when none does. `why` collects
// the ports that could not be opened.
int find_modem(dev::SerialPort& line, DeskSettings& desk, std::string* why);

// A set-up string as it is sent: trailing blanks removed and a carriage
// return after it (a modem acts on a command line only at its CR); empty
// stays empty.
std::string modem_command_line(const char* setup);
