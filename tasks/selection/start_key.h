// The start key of a task list: positioning the walk over the data file
// on the key path it names, and deciding record by record whether the
// walk is still in range (the selection's walk and the steps' walk).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "tasks/records/condition_records.h"

// A start key whose key number is not a key path of the current key
// set-up: refused with a message before anything is read.
constexpr int16_t kStartKeyOutsideSetup = 301;


// The number of key paths of an open file (1 when it cannot be told): the
// record manager's stat, the key count at byte 4 of its answer.
int count_file_keys(int handle);
// The key paths a start key may name on the file: those of the current
// key set-up, and the file's own beyond them (the contacts' company-number
// path, the last of P1.DAT, which the key set-up does not list).
int usable_key_paths(int handle);

// Positions the walk: at the first key (NE, LT, LE, NF, SF, codes above
// 8), after every key that begins with the value (GT), or at the value.
// Returns the start's status after `check` (statuses 0 and 4 both start a
// walk), or kStartKeyOutsideSetup.
int16_t start_at_start_key(int data_handle, const StartKey& key, FileErrorCheck check = nullptr);

// The next record of the range in `record`: 1, or 0 at its end. Keys are
// compared upper-cased over value_length characters of value.
int next_in_start_range(int data_handle, void* record, const StartKey& key, int value_length, const char* value,
                        FileErrorCheck check = nullptr, uint16_t capacity = kWholeRecord);

// How a walk over the data file tests the start key: taskrun's way, or
// compdesk's (the key upper-cased, NF and SF ending the walk at the first
// key that fails them, NE passing nothing).
enum class StartRange : uint8_t { kTaskrun, kDesk };

// What the steps' walk needs beside its handles.
struct StepWalk {
    size_t owner_offset = kContactOwnerOffset;
    // The rights test on the record's owner; nullptr lets every record through.
    bool (*can_view)(const char* owner) = nullptr;
    FileErrorCheck check = nullptr;
    uint16_t capacity = kWholeRecord;
    StartRange range = StartRange::kTaskrun;
};

// The next record a step works on: 1, or 0 at the end of the walk or when
// the user answered Esc to message 205 (then esc_flag is set). The walk
// handle is the sort file, or the data handle itself.
int next_step_record(int data_handle, int walk_handle, void* record, const StartKey& key, const StepWalk& walk = {});

// A walk over a sort file: the file's path contains "P8.SRT".
bool is_sort_file_walk(int walk_handle);
