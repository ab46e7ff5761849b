// Keys a test's user types only when the program asks: each comes after a
// keystroke-macro WAIT, so no key is waiting while the program works, and
// the program's sleeps on the test clock bring the next one.
#pragma once

#include <cstdint>
#include <vector>

class TypedKeys {
public:
    // Starts playing the keys, each after a wait of that many seconds.
    void type(const std::vector<uint16_t>& keys, int wait_seconds = 1);
private:
    std::vector<uint16_t> codes_;
};
