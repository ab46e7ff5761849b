// Keys a test's user types only when the program asks: each comes after a
// keystroke-macro WAIT, so no key is waiting while the program works, and
// the program's sleeps on the test clock bring the next one. The test
// clock moves only when the program sleeps.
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

// The program's monotonic clock stands still until it sleeps; a sleep of
// n ms moves it on by n (at least 1, or by `step` ms when that is given)
// after `on_sleep` (nullptr: none) has had its look. Ends with the object.
class TestClock {
public:
    explicit TestClock(void (*on_sleep)(int64_t ms) = nullptr, int64_t step = 0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
};
