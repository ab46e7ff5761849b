// open_file_in_slot: the file layer takes the lowest free slot, so every
// other free slot is held by a stand-in block for the length of the open.
// When the file's registry (BTPARMS.SYS of its directory) was not open, the
// layer opens it first and it lands in the wanted slot; it is then moved to
// the highest free slot, where it is least in the way, and the file opened
// once more.
#include "lib/files/file_slots.h"

#include <string>

#include "lib/files/file_table.h"

namespace {

FileControlBlock g_stand_in;

// Opens path with every free slot but `slot` held; *handle gets the slot.
int16_t open_with_only(int slot, const char* path, int16_t mode, int* handle) {
    bool held[kFileSlots] = {};
    FileTable& table = file_table();
    for (int h = kFirstHandle; h <= kLastHandle; ++h)
        if (h != slot && table.slots[h] == nullptr) {
            table.slots[h] = &g_stand_in;
            held[h] = true;
        }
    const int16_t st = open_file(handle, path, mode);
    for (int h = kFirstHandle; h <= kLastHandle; ++h)
        if (held[h]) table.slots[h] = nullptr;
    return st;
}

int highest_free_slot_but(int slot) {
    for (int h = kLastHandle; h >= kFirstHandle; --h)
        if (h != slot && file_table().slots[h] == nullptr) return h;
    return 0;
}

}  // namespace

int16_t open_file_in_slot(int slot, const char* path, int16_t mode) {
    if (slot < kFirstHandle || slot > kLastHandle) return kNoSlot;
    int h = 0;
    if (file_table().slots[slot] != nullptr) {
        // Already back in its slot (a registry the table reopened itself)?
        const int16_t st = open_file(&h, path, mode);
        if (st == kAlreadyOpen && h == slot) return kAlreadyOpen;
        if (st == 0) close_file(h);
        return kNoSlot;
    }
    int16_t st = open_with_only(slot, path, mode, &h);
    if (st != kNoSlot || file_block(slot) == nullptr) return st;
    // The registry took the slot: move it out of the way and try again.
    const std::string registry = file_block(slot)->path;
    close_file(slot);
    const int other = highest_free_slot_but(slot);
    if (other == 0) return kNoSlot;
    int registry_handle = 0;
    st = open_with_only(other, registry.c_str(), kModeNormal, &registry_handle);
    if (st != 0) return st;
    return open_with_only(slot, path, mode, &h);
}
