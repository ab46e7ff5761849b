// The serial ports on termios. The device is opened without waiting for
// carrier and kept non-blocking; every test of the line is a poll() that
// returns at once, and a write waits at most a second for room.
#include "platform/devices/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dev {

namespace {

constexpr int kWriteWaitMs = 1000;
constexpr int kDrainWaitMs = 1000;
constexpr int kDrainStepMs = 10;
constexpr const char* kDefaultDevices[kSerialPorts] = {"/dev/ttyS0", "/dev/ttyS1"};

short poll_now(int fd, short events) {
    pollfd p{fd, events, 0};
    if (poll(&p, 1, 0) <= 0) return 0;
    return p.revents;
}

std::string port_name(int port) { return "COM" + std::to_string(port + 1); }

}  // namespace

struct SerialPort::Saved {
    termios line{};
};

std::string serial_device(int port) {
    if (port < 0 || port >= kSerialPorts) return std::string();
    const std::string name = "PELLMARK_COM" + std::to_string(port + 1);
    const char* value = std::getenv(name.c_str());
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(kDefaultDevices[port]);
}

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { close(); }

bool SerialPort::open(int port) {
    close();
    reason_.clear();
    if (port < 0 || port >= kSerialPorts) {
        reason_ = "there is no serial port " + std::to_string(port + 1);
        return false;
    }
    const std::string device = serial_device(port);
    const std::string named = port_name(port) + " (" + device + ")";
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason_ = named + ": " + std::strerror(errno);
        return false;
    }
    auto saved = std::make_unique<Saved>();
    if (!isatty(fd) || tcgetattr(fd, &saved->line) != 0) {
        reason_ = named + ": not a serial line";
        ::close(fd);
        return false;
    }
    // 1200 baud, 8 data bits, no parity, 1 stop bit, raw both ways.
    termios line = saved->line;
    cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    line.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    cfsetispeed(&line, B1200);
    cfsetospeed(&line, B1200);
    if (tcsetattr(fd, TCSANOW, &line) != 0) {
        reason_ = named + ": the line cannot be set up: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    tcflush(fd, TCIOFLUSH);
    // DTR up, as the BIOS set-up left it (a pseudo-terminal refuses; no matter).
    int dtr = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &dtr);
    fd_ = fd;
    port_ = port;
    saved_ = std::move(saved);
    return true;
}

uint16_t SerialPort::status() const {
    if (fd_ < 0) return kSerialTimedOut;
    const short ev = poll_now(fd_, POLLIN | POLLOUT);
    if (ev & (POLLHUP | POLLERR | POLLNVAL)) return kSerialTimedOut;
    uint16_t word = 0;
    if (ev & POLLOUT) word |= kSerialHoldingEmpty | kSerialShiftEmpty;
    if (ev & POLLIN) word |= kSerialDataReady;
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) == 0) {
        if (lines & TIOCM_CTS) word |= kSerialClearToSend;
        if (lines & TIOCM_DSR) word |= kSerialDataSetReady;
    }
    return word;
}

bool SerialPort::send(unsigned char ch) {
    if (fd_ < 0) return false;
    for (;;) {
        const ssize_t n = ::write(fd_, &ch, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, kWriteWaitMs) <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
    }
}

bool SerialPort::has_char() const { return fd_ >= 0 && (poll_now(fd_, POLLIN) & POLLIN) != 0; }

int SerialPort::receive() {
    if (fd_ < 0) return -1;
    unsigned char ch = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, &ch, 1);
        if (n == 1) return ch;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

void SerialPort::close() {
    if (fd_ < 0) return;
    // What is queued is a handful of characters: give them a bounded time
    // to go (tcdrain would wait for ever on a line nobody reads).
    for (int waited = 0; waited < kDrainWaitMs; waited += kDrainStepMs) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
        if (poll_now(fd_, POLLOUT) & (POLLHUP | POLLERR | POLLNVAL)) break;
        usleep(kDrainStepMs * 1000);
    }
    int dtr = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &dtr);
    if (saved_) tcsetattr(fd_, TCSANOW, &saved_->line);
    ::close(fd_);
    fd_ = -1;
    port_ = -1;
    saved_.reset();
}

}  // namespace dev
