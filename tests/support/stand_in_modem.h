// A Hayes modem standing in at the far end of a pseudo-terminal: the
// program under test opens the slave side as its serial port; the modem
// reads what was sent character by character, echoes it, and answers each
// command line ending in CR as a modem would ("OK" / "0", "NO CARRIER" /
// "3"). It runs when pumped (one thread, no timing) or in a thread of its
// own for a program in another process.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StandInModem {
public:
    StandInModem();
    ~StandInModem();
    StandInModem(const StandInModem&) = delete;
    StandInModem& operator=(const StandInModem&) = delete;

    bool ok() const { return master_ >= 0; }
    // The device the program opens (PELLMARK_COM1 or PELLMARK_COM2).
    const std::string& device() const { return device_; }

    // Answers whatever has been sent so far; when it answered, waits until
    // the answer can be read at the program's end.
    void pump();
    // Pumps in a thread of its own until stop() (or the end).
    void start();
    void stop();

    // What the program sent, every character in order.
    std::string received() const;
    // The command lines, each with its CR.
    std::vector<std::string> lines() const;

    // The result of a dial command (the default: OK), e.g. "NO CARRIER".
    void set_dial_result(const std::string& verbose_result) { dial_result_ = verbose_result; }
    // A modem that answers nothing at all.
    void set_silent(bool silent) { silent_ = silent; }
    // Result codes as digits (as after V0) from now on.
    void set_numeric(bool numeric) { verbose_ = !numeric; }
    // Called with each command line as it is answered (the test looks at
    // the screen then, say).
    void on_line(void (*hook)(const std::string& line)) { hook_ = hook; }

private:
    void take(char c, std::string& answer);
    std::string result(const std::string& verbose) const;

    int master_ = -1;
    int watch_ = -1;   // the slave opened here only to see when an answer arrived
    std::string device_;
    std::string received_;
    std::vector<std::string> lines_;
    std::string line_;
    std::vector<std::string> answered_;   // lines answered in this pump, for the hook
    bool echo_ = true;
    bool verbose_ = true;
    bool silent_ = false;
    std::string dial_result_ = "OK";
    void (*hook_)(const std::string&) = nullptr;
    std::thread thread_;
    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
};
