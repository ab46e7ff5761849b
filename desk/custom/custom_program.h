// F8 "Other Progs" of the desk's alternate key bars: hands the company or
// contact on screen to the user's own program CUSTOM.EXE through a small
// exchange file of raw bytes and takes the record back as the program
// left it, its number and owner excepted. Owns the exchange file.
#pragma once

#include <cstddef>

constexpr const char* kCustomProgramName = "CUSTOM.EXE";
constexpr const char* kExchangeFilePrefix = "KV";
constexpr size_t kExchangeNameBytes = 10;     // the database name first
constexpr size_t kExchangeDirectoryBytes = 67;  // the data directory last, zero-ended

// record: the shown company or contact from its length word, in a buffer of
// kRecordBufferSize bytes; owner_offset: 189 for a company, 325 for a
// contact. Without CUSTOM.EXE in the current directory nothing happens.
// Afterwards the buffer holds what the program left, with the old length
// word, record number and owner; saving it is the caller's.
void run_custom_program(unsigned char* record, size_t owner_offset);
