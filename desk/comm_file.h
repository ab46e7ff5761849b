// The comm file of compdesk: read at start into the run settings and the
// desk settings (with the pending keystroke macro started), held open for
// the run, and written back at the end with the fields compdesk owns.
#pragma once

#include <cstdint>

#include "desk/comm_block.h"
#include "desk/desk_settings.h"
#include "lib/settings/run_settings.h"

// The exit code of a comm file that cannot be opened or read whole.
constexpr int kExitCommFileUnusable = 10;
// The exit code when the comm file could not be written back.
constexpr int kExitCommFileNotWritten = 11;

// Opens the comm file (made with mode 0600 when it is missing), initialises
// the file table, reads the 2752-byte block into the settings, starts the
// pending macro and reads the company key set-up. Returns 0, or
// kExitCommFileUnusable after showing why on row 20 and standard error
// ("comm file is not right size" for a new, empty, short or long file);
// the file is not written.
int read_comm_file(const char* path);

// Closes every file, reads the comm file again as it now stands, puts back
// the fields compdesk owns and the rest of a macro still playing, writes
// the block and closes the file. Returns 0, or kExitCommFileNotWritten.
int write_back_comm_file();

// The start-up's share of a block: every field the run and the desk take.
void take_comm_block(const CommBlock& block, RunSettings& run, DeskSettings& desk);
// The run settings' flags that the option words stand for.
void apply_option_words(const DeskSettings& desk, RunSettings& run);
// The write-back's share: the fields compdesk owns into a block as read,
// and the pending macro: all zero, or the codes of `rest` up to and with
// its zero word (nullptr: none plays), at most 1024 bytes.
void put_back_comm_fields(CommBlock& block, const RunSettings& run, const DeskSettings& desk, const uint16_t* rest);

// The pending macro of a block: the codes up to the first zero word, with a
// zero word after them (out holds kPendingMacroCodes + 1 codes). Returns
// the number of codes.
int pending_macro_codes(const CommBlock& block, uint16_t* out);
