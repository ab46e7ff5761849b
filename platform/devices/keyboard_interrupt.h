// The keyboard interrupt 16h as far as an outside resident module hooks
// it: a request of three registers handed to the module, which listens on
// the Unix-domain socket that PELLMARK_TSR_SOCKET names, and its answer in
// AX. Also the module's side of that socket, for the tests' stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dev {

constexpr char kResidentSocketVariable[] = "PELLMARK_TSR_SOCKET";

struct KeyboardRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
};

// Raises interrupt 16h with the registers. The module gets the three words
// (little-endian AX, BX, CX) and answers one word, the new AX. With no
// socket named, nobody listening or no whole answer within a second, no
// hook is there and AX comes back as it went in, as the BIOS leaves it
// for a function it does not know.
void raise_keyboard_interrupt(KeyboardRegisters& registers);

// The module's side: listens on `path` (made afresh) and answers each
// request with `answer`'s AX, until stop() or destruction. A stand-in that
// does not answer at all (answer gives a negative value) closes the line.
class ResidentModuleListener {
public:
    using Answer = std::function<int(const KeyboardRegisters&)>;
    ResidentModuleListener(std::string path, Answer answer);
    ~ResidentModuleListener();
    ResidentModuleListener(const ResidentModuleListener&) = delete;
    ResidentModuleListener& operator=(const ResidentModuleListener&) = delete;
    bool listening() const { return fd_ >= 0; }
    // The requests answered (or refused) so far.
    int requests() const;
    void stop();

private:
    void serve();
    std::string path_;
    Answer answer_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    struct Impl;
    Impl* impl_ = nullptr;
};

}  // namespace dev
