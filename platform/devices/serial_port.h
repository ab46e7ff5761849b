// The serial ports COM1 and COM2 as the BIOS serial service offered them:
// set-up, status, one character out, one character in. Each port is the
// device that $PELLMARK_COM1 / $PELLMARK_COM2 names (default /dev/ttyS0,
// /dev/ttyS1), a serial line or a pseudo-terminal, set up with termios.
// Nothing here ever blocks: reads and status tests return at once and a
// write waits a bounded time, so a dead line is a failure, never a hang.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dev {

constexpr int kSerialPorts = 2;

// The BIOS status word: line status in the high byte, modem status low.
constexpr uint16_t kSerialDataReady = 0x0100;
constexpr uint16_t kSerialHoldingEmpty = 0x2000;   // transmitter holding register empty
constexpr uint16_t kSerialShiftEmpty = 0x4000;     // transmitter shift register empty
constexpr uint16_t kSerialTimedOut = 0x8000;
constexpr uint16_t kSerialClearToSend = 0x0010;
constexpr uint16_t kSerialDataSetReady = 0x0020;

// The device that port 0 (COM1) or 1 (COM2) maps to.
std::string serial_device(int port);

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port's device and sets the line: 1200 baud, no parity, one
    // stop bit, eight data bits, raw, no flow control, modem lines ignored
    // for the open. False when it cannot be opened or is no serial line;
    // reason() then says why, naming the port and the device.
    bool open(int port);
    bool is_open() const { return fd_ >= 0; }
    const std::string& reason() const { return reason_; }

    // The status word now: the transmitter bits while the line takes
    // output, data ready while a character waits, the modem's CTS and DSR
    // where the device has them; only the time-out bit once the other end
    // has gone.
    uint16_t status() const;
    // Sends one character; false when the line took nothing within a
    // second.
    bool send(unsigned char ch);
    // A character has arrived.
    bool has_char() const;
    // The next character (eight bits as received), or -1 when none waits.
    int receive();
    // Lets the queued output go, lowers DTR (the modem's hang-up line; a
    // pseudo-terminal has none), puts the line's old settings back and
    // closes the device.
    void close();

private:
    int fd_ = -1;
    int port_ = -1;
    std::string reason_;
    struct Saved;
    std::unique_ptr<Saved> saved_;   // the line's settings before open
};

}  // namespace dev
