// Opening a file into a slot of the caller's choosing, for the DOS-command
// runner that closes files 3 to 19 around a command and must give every
// file back its old handle.
#pragma once

#include <cstdint>

// Opens path with mode into slot (3 to 19): 0 when the file is open there,
// -1 when it already was, else the open's status (211 when another file
// holds the slot or the slot is outside 3 to 19). The file layer's own
// open does the work, so its bookkeeping stays whole.
int16_t open_file_in_slot(int slot, const char* path, int16_t mode);
