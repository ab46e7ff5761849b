// Far addresses: the 32-bit segment:offset form in which DOS-era parameter
// blocks carry addresses. Here a far address is a token for a native
// pointer, valid while the FarAddressScope that made it lives.
#pragma once

#include <cstdint>

namespace dos {

// Segment 0 offset 0 is the null address.
constexpr uint32_t kNullFar = 0;

// Opens a set of far addresses for one call; closing it forgets them.
class FarAddressScope {
public:
    FarAddressScope();
    ~FarAddressScope();
    FarAddressScope(const FarAddressScope&) = delete;
    FarAddressScope& operator=(const FarAddressScope&) = delete;
    uint32_t far(const void* p);
private:
    int mark_;
};

// The native pointer of a far address, or nullptr for the null address
// or one that no open scope made.
void* near_pointer(uint32_t far_address);

}  // namespace dos
