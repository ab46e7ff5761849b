// ddfbuild's own file layer for the three dictionary files: direct calls
// to the record manager through three position blocks of its own (slot 0
// file.ddf, 1 field.ddf, 2 index.ddf), each request once, with no retry
// of a locked file. The owner name is the setting PELLMARK_DDF_OWNER.
#pragma once

#include <cstddef>
#include <cstdint>

enum DdfSlot { kFileDdf = 0, kFieldDdf = 1, kIndexDdf = 2, kDdfSlots = 3 };

// The record length of each slot's records (98, 32, 10).
uint16_t ddf_record_length(int slot);
// Opens the file (accelerated) into the slot; the record manager's status.
int16_t open_ddf_file(const char* path, int slot);
int16_t insert_ddf_record(int slot, const void* record);
// Get equal on a key path: 0 found (the record in `record`), 4 not found.
int16_t find_ddf_record(int slot, int16_t key_path, const void* key, size_t key_size, void* record);
// The walk by key 0: first, then next (9 at the end).
int16_t first_ddf_record(int slot, void* record);
int16_t next_ddf_record(int slot, void* record);
int16_t close_ddf_file(int slot);
// Deletes a dictionary file with its journal files (a journal left beside
// a fresh copy would bring the old records back); 0, or the system error.
int remove_ddf_file(const char* path);
