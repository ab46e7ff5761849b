// The dictionary files reached straight through the record manager's
// interface: a position block and a key buffer per slot.
#include "utils/ddfbuild/ddf_file_layer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/files/record_manager.h"
#include "platform/dos/environment.h"
#include "platform/dos/path_mapping.h"
#include "platform/recman/remove_file.h"
#include "platform/recman/recman.h"

namespace {

// Indexed by DdfSlot, so the order must stay file, field, index. The values equal the sizes
// asserted for the three record structs.
constexpr uint16_t kLengths[kDdfSlots] = {98, 32, 10};
constexpr int kOwnerSize = 9;
constexpr int16_t kAcceleratedMode = -1;

// What the record manager needs from one call to the next for one open file. The position block
// carries the file's state, so every call on a slot must pass the same one.
struct DdfBlock {
    unsigned char position[kPositionBlockSize] = {};
    unsigned char key[256] = {};
    bool open = false;
};
DdfBlock g_blocks[kDdfSlots];

bool valid(int slot) { return slot >= 0 && slot < kDdfSlots; }

// The length is passed by pointer, so each call gets a local copy and the table stays untouched.
// The slot is not checked here; callers do that first.
int16_t call(int slot, uint16_t op, void* data, int16_t key_number) {
    uint16_t len = kLengths[slot];
    return call_record_manager(op, g_blocks[slot].position, data, &len, g_blocks[slot].key, key_number);
}

}  // namespace

uint16_t ddf_record_length(int slot) { return valid(slot) ? kLengths[slot] : 0; }

int16_t open_ddf_file(const char* path, int slot) {
    if (!valid(slot)) return recman::kInvalidOperation;
    DdfBlock& b = g_blocks[slot];
    std::memset(b.key, 0, sizeof b.key);
    // Open takes the path in the key buffer, cut here to 255 characters and a terminator.
    std::snprintf(reinterpret_cast<char*>(b.key), sizeof b.key, "%s", path);
    // The owner name goes in the data buffer, blank-padded to its 9 characters.
    char owner[kOwnerSize + 1];
    const char* setting = dos::environment_value("PELLMARK_DDF_OWNER");
    std::snprintf(owner, sizeof owner, "%-9.9s", setting ? setting : "");
    uint16_t len = kOwnerSize;
    const int16_t st = call_record_manager(recman::kOpen, b.position, owner, &len, b.key, kAcceleratedMode);
    // The other functions rely on this flag, so only a status of 0 sets it.
    b.open = st == 0;
    return st;
}

int16_t insert_ddf_record(int slot, const void* record) {
    if (!valid(slot) || !g_blocks[slot].open) return recman::kFileNotOpen;
    // The data buffer is not const, so the caller's record is copied; 98 bytes hold the longest of
    // the three.
    unsigned char copy[98];
    std::memcpy(copy, record, kLengths[slot]);
    return call(slot, recman::kInsert, copy, 0);
}

int16_t find_ddf_record(int slot, int16_t key_path, const void* key, size_t key_size, void* record) {
    if (!valid(slot) || !g_blocks[slot].open || key_size > sizeof g_blocks[slot].key) return recman::kFileNotOpen;
    // Zeroing first keeps the tail of an earlier, longer key out of the comparison.
    std::memset(g_blocks[slot].key, 0, sizeof g_blocks[slot].key);
    std::memcpy(g_blocks[slot].key, key, key_size);
    return call(slot, recman::kGetEqual, record, key_path);
}

int16_t first_ddf_record(int slot, void* record) {
    if (!valid(slot) || !g_blocks[slot].open) return recman::kFileNotOpen;
    return call(slot, recman::kGetFirst, record, 0);
}

// Goes on from the place the previous call left in the slot's position block and key buffer, so
// first_ddf_record has to come before it.
int16_t next_ddf_record(int slot, void* record) {
    if (!valid(slot) || !g_blocks[slot].open) return recman::kFileNotOpen;
    return call(slot, recman::kGetNext, record, 0);
}

int16_t close_ddf_file(int slot) {
    // A slot that is not open gives 0, so cleanup may close every slot without knowing how far the
    // opening got.
    if (!valid(slot) || !g_blocks[slot].open) return 0;
    g_blocks[slot].open = false;
    uint16_t len = 0;
    return call_record_manager(recman::kClose, g_blocks[slot].position, nullptr, &len, g_blocks[slot].key, 0);
}

int remove_ddf_file(const char* path) { return recman::remove_file(dos::to_linux_path(path)); }
