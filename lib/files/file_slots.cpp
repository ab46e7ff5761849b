// open_file_in_slot: the file layer takes the lowest free slot, so every
// free slot below the wanted one is held by a stand-in block for the length
// of the open. When the file's registry (BTPARMS.SYS of its directory) was
// not open, the registry lands in the wanted slot; it is then opened again
// above it and the file opened once more.
#include "lib/files/file_slots.h"

#include <cstdio>
#include <string>

#include "lib/files/file_table.h"

namespace {

FileControlBlock g_stand_in;

// Holds the free slots from 3 up to (not including) `below`; frees them again.
class HeldSlots {
public:
    explicit HeldSlots(int below) {
        for (int h = kFirstHandle; h < below; ++h)
            if (file_table().slots[h] == nullptr) {
                file_table().slots[h] = &g_stand_in;
                held_[h] = true;
            }
    }
    ~HeldSlots() {
        for (int h = kFirstHandle; h <= kLastHandle; ++h)
            if (held_[h]) file_table().slots[h] = nullptr;
    }
    void hold(int h) {
        file_table().slots[h] = &g_stand_in;
        held_[h] = true;
    }
    void release(int h) {
        file_table().slots[h] = nullptr;
        held_[h] = false;
    }
    HeldSlots(const HeldSlots&) = delete;
    HeldSlots& operator=(const HeldSlots&) = delete;

private:
    bool held_[kFileSlots] = {};
};

}  // namespace

int16_t open_file_in_slot(int slot, const char* path, int16_t mode) {
    if (slot < kFirstHandle || slot > kLastHandle) return kNoSlot;
    int h = 0;
    if (file_table().slots[slot] != nullptr) {
        // Already back in its slot (a registry the table reopened itself)?
        int16_t st = open_file(&h, path, mode);
        if (st == kAlreadyOpen && h == slot) return kAlreadyOpen;
        if (st == 0) close_file(h);
        return kNoSlot;
    }
    HeldSlots held(slot);
    int16_t st = open_file(&h, path, mode);
    if (st != 0 || h == slot) return st;
    // Something else (the file's registry) took the slot: move it up.
    const std::string registry = file_block(slot) ? file_block(slot)->path : "";
    close_file(h);
    close_file(slot);
    held.hold(slot);
    int registry_handle = 0;
    st = open_file(&registry_handle, registry.c_str(), kModeNormal);
    held.release(slot);
    if (st != 0) return st;
    st = open_file(&h, path, mode);
    if (st == 0 && h != slot) {
        close_file(h);
        return kNoSlot;
    }
    return st;
}
