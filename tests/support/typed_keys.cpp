// The typed keys as one macro sequence (WAIT, its operand, the key), and
// the test clock behind the platform's replaceable monotonic source.
#include "tests/support/typed_keys.h"

#include "lib/keyboard/keyboard_input.h"
#include "platform/clock/clock.h"

namespace {

int64_t g_now = 1000000;
void (*g_on_sleep)(int64_t) = nullptr;
int64_t g_step = 0;

int64_t now() { return g_now; }
void sleep_on_test_clock(int64_t ms) {
    if (g_on_sleep) g_on_sleep(ms);
    g_now += g_step > 0 ? g_step : (ms > 0 ? ms : 1);
}

}  // namespace

void TypedKeys::type(const std::vector<uint16_t>& keys, int wait_seconds) {
    codes_.clear();
    const uint16_t operand = static_cast<uint16_t>(256 + wait_seconds);
    for (uint16_t k : keys) codes_.insert(codes_.end(), {kMacroWait, operand, k});
    codes_.push_back(0);
    start_macro_playback(codes_.data());
}

TestClock::TestClock(void (*on_sleep)(int64_t), int64_t step) {
    g_on_sleep = on_sleep;
    g_step = step;
    set_monotonic_source(now, sleep_on_test_clock);
}

TestClock::~TestClock() {
    set_monotonic_source(nullptr);
    g_on_sleep = nullptr;
    g_step = 0;
}
