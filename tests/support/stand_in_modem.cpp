// The stand-in modem on the master side of a pseudo-terminal. Commands it
// knows: Z (reset), E0/E1, V0/V1, H, D... (a dial; ';' at its end returns
// to command mode with the dial result), anything else is answered OK.
#include "tests/support/stand_in_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace {

// Plays the modem's end of a serial line. pump() drains the master side and passes each character
// to take(), which gathers the echo and, at a CR, the result code into one answer; pump() then
// calls the hook and writes that answer. The mutex covers the reading and parsing, so received()
// and lines() can be called while the thread started by start() is pumping.
struct Code {
    const char* verbose;
    const char* numeric;
};
constexpr Code kResults[] = {{"OK", "0"}, {"CONNECT", "1"}, {"RING", "2"}, {"NO CARRIER", "3"}, {"ERROR", "4"},
                             {"NO DIALTONE", "6"}, {"BUSY", "7"}, {"NO ANSWER", "8"}};

void make_raw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

// The slave can be opened only after grantpt and unlockpt. It is set raw so that the terminal
// layer neither echoes the modem's answers nor translates their CR and LF. On failure master_
// stays -1 and ok() is false.
StandInModem::StandInModem() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname(master_) == nullptr) {
        close(master_);
        master_ = -1;
        return;
    }
    device_ = ptsname(master_);
    watch_ = open(device_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (watch_ >= 0) make_raw(watch_);
}

StandInModem::~StandInModem() {
    stop();
    if (watch_ >= 0) close(watch_);
    if (master_ >= 0) close(master_);
}

// OK becomes CR LF OK CR LF in verbose form and 0 CR in numeric form; a text not in the table gets
// ERROR's digit, 4.
std::string StandInModem::result(const std::string& verbose) const {
    if (verbose_) return "\r\n" + verbose + "\r\n";
    for (const Code& c : kResults)
        if (verbose == c.verbose) return std::string(c.numeric) + "\r";
    return "4\r";
}

// Echo comes before parsing, so the line that turns it off is still echoed: ATE0V0 and its CR are
// answered with the line itself and then 0 CR.
void StandInModem::take(char c, std::string& answer) {
    received_ += c;
    if (echo_) answer += c;
    line_ += c;
    if (c != '\r') return;
    const std::string line = line_;
    line_.clear();
    lines_.push_back(line);
    std::string command;
    for (char ch : line)
        if (ch != '\r') command += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Such a line stays in lines_ but gets neither a result nor a hook call.
    if (command.rfind("AT", 0) != 0) return;
    std::string verdict = "OK";
    for (size_t i = 2; i < command.size(); ++i) {
        const char op = command[i];
        const char arg = i + 1 < command.size() ? command[i + 1] : '\0';
        if (op == 'D') {
            verdict = command.back() == ';' ? dial_result_ : "NO CARRIER";
            // The rest of the line is the dial string, whose letters must not be taken as
            // commands.
            break;
        }
        if (op == 'Z') {
            echo_ = true;
            verbose_ = true;
        } else if (op == 'E' || op == 'V') {
            (op == 'E' ? echo_ : verbose_) = arg != '0';
            if (std::isdigit(static_cast<unsigned char>(arg))) ++i;
        }
    }
    answer += result(verdict);
    answered_.push_back(line);
}

void StandInModem::pump() {
    if (master_ < 0) return;
    std::string answer;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        char buf[256];
        for (;;) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) take(buf[i], answer);
        }
    }
    // The hook runs after the lock is released, so it may call received() or lines() without a
    // deadlock, and before the answer is written.
    std::vector<std::string> answered;
    answered.swap(answered_);
    if (hook_)
        for (const std::string& line : answered) hook_(line);
    if (answer.empty() || silent_) return;
    for (size_t done = 0; done < answer.size();) {
        const ssize_t n = write(master_, answer.data() + done, answer.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else break;
    }
    // The answer is on its way through the terminal layer: see it arrive.
    if (watch_ >= 0) {
        // Polling takes nothing from the line, so the bytes stay there for the program.
        pollfd p{watch_, POLLIN, 0};
        poll(&p, 1, 2000);
    }
}

void StandInModem::start() {
    if (running_) return;
    running_ = true;
    thread_ = std::thread([this] {
        while (running_) {
            // The 20 ms limit lets the loop notice stop() when nothing arrives.
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) pump();
        }
    });
}

void StandInModem::stop() {
    if (!running_) return;
    running_ = false;
    thread_.join();
}

std::string StandInModem::received() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
}

std::vector<std::string> StandInModem::lines() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
}
