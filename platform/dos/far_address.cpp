// Far-address tokens: the segment is an index into a small table of native
// bases, the offset is added to the base. Calls nest, so scopes stack.
#include "platform/dos/far_address.h"

#include <cstddef>

namespace dos {
namespace {
constexpr int kSlots = 64;
const void* g_bases[kSlots];
int g_used = 0;
}  // namespace

FarAddressScope::FarAddressScope() : mark_(g_used) {}
FarAddressScope::~FarAddressScope() { g_used = mark_; }

uint32_t FarAddressScope::far(const void* p) {
    if (p == nullptr || g_used >= kSlots) return kNullFar;
    g_bases[g_used] = p;
    ++g_used;
    return static_cast<uint32_t>(g_used) << 16;
}

void* near_pointer(uint32_t far_address) {
    const uint32_t segment = far_address >> 16;
    const uint32_t offset = far_address & 0xFFFF;
    if (segment == 0 || segment > static_cast<uint32_t>(g_used)) return nullptr;
    auto* base = static_cast<const unsigned char*>(g_bases[segment - 1]);
    return const_cast<unsigned char*>(base + offset);
}

}  // namespace dos
