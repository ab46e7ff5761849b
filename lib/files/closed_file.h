// A file closed for a while (around a DOS command, an outside program or a
// report that opens the file itself) and put back into its old slot: what
// it was opened as, and the named lock its handle held, which is taken
// again when the file is back, so a record on screen stays this station's.
#pragma once

#include <cstdint>

#include "lib/files/key_sizes.h"

struct ClosedFile {
    int slot = 0;                          // 0: nothing was closed
    char path[kPathSize + 1] = {};
    int16_t mode = 0;
    bool locked = false;
    char lock_key[kKeyBufferSize + 1] = {};
};

// Closes the handle after noting it; false (and `out` empty) when the
// handle is not open or will not close, so it stays as it is.
bool close_noting(int handle, ClosedFile* out);
// Opens the file into its old slot (open_file_in_slot) and takes its named
// lock again. The open's status (-1 when the file is already back); 84
// when another station took the lock meanwhile (the file is open).
int16_t reopen_closed_file(const ClosedFile& closed);
