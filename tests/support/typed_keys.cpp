// The typed keys as one macro sequence: WAIT, its operand, the key.
#include "tests/support/typed_keys.h"

#include "lib/keyboard/keyboard_input.h"

void TypedKeys::type(const std::vector<uint16_t>& keys, int wait_seconds) {
    codes_.clear();
    const uint16_t operand = static_cast<uint16_t>(256 + wait_seconds);
    for (uint16_t k : keys) codes_.insert(codes_.end(), {kMacroWait, operand, k});
    codes_.push_back(0);
    start_macro_playback(codes_.data());
}
