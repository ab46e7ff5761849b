// Closing a file with its slot, mode and named lock noted, and reopening it.
#include "lib/files/closed_file.h"

#include <cstdio>
#include <cstring>

#include "lib/files/file_table.h"

bool close_noting(int handle, ClosedFile* out) {
    *out = ClosedFile{};
    const FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return false;
    // Noted in a local first: close_file frees the control block, and out must stay empty when the
    // close fails.
    ClosedFile noted;
    noted.slot = handle;
    std::snprintf(noted.path, sizeof noted.path, "%s", fcb->path);
    noted.mode = fcb->open_mode;
    noted.locked = fcb->lock_held != 0;
    // The key has to be copied before the close, which releases the lock and clears it.
    if (noted.locked) std::memcpy(noted.lock_key, fcb->lock_key, kKeyBufferSize);
    if (close_file(handle) != 0) return false;
    *out = noted;
    return true;
}

int16_t reopen_closed_file(const ClosedFile& closed) {
    if (closed.slot == 0) return 0;
    const int16_t st = open_file_in_slot(closed.slot, closed.path, closed.mode);
    // A file that is already back still goes on to take its lock again.
    if (st != 0 && st != kAlreadyOpen) return st;
    if (closed.locked) {
        const int16_t locked = lock_name(closed.slot, closed.lock_key);
        if (locked != 0) return locked;
    }
    return st;
}
