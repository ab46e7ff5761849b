// What the record-changing steps (UPDATE, DELETE, DELETE ALL, ACTIVITY,
// DELETE ACT) share: their files opened under the fatal report, the walk's
// key path and repositioning, the key question, the progress line, and the
// named lock with its count of records another station held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/messages/messages.h"
#include "lib/records/contact_record.h"
#include "tasks/task_list_records.h"

constexpr int kMsgStepKeyQuestion = 208;
constexpr int kMsgPressToInterrupt = 197;
constexpr int kMsgPassedOver = 213;   // (count) records held by another station

// A file a step opened; one that was open already is left open at the end.
struct StepFile {
    int handle = 0;
    bool owned = false;
};

// Opens dir\name (dir nullptr: name is the whole path). A status other
// than 0 and -1 goes to the fatal report with `operation`; false then.
bool open_step_file(StepFile& file, const char* dir, const char* name, int16_t mode, const char* operation);
void close_step_file(StepFile& file);

// The walk of one step: the sort file, or the data file itself.
struct StepWalkFiles {
    StepFile data;
    StepFile sort;          // not open in a data-file walk
    int walk() const { return sort.handle != 0 ? sort.handle : data.handle; }
    bool sort_walk() const { return sort.handle != 0; }
    int16_t key_path = 0;   // the walk's own: 0 in a sort file, the start key's in a data file
};

// Opens the sort file when the path is not empty, else walks the data file.
bool open_step_walk(StepWalkFiles& files, const char* sort_path, int16_t sort_mode);
void close_step_walk(StepWalkFiles& files);
// The key path a walk over the data file follows (the marker 254: path 0).
int16_t data_walk_key_path(const TaskListHeader& header);

// The record's 10-character number (offset 2 of contacts and companies)
// as a terminated key.
struct RecordKey {
    char text[11];
};
RecordKey record_key(const void* record);

// After the current record was changed or deleted: the walk is started
// again at `key` on its own path and, when that finds the key, read once
// without data so that the next read goes on after it.
void reposition_walk(const StepWalkFiles& files, const char* key, const char* start_text, const char* read_text);

// When a key is waiting: takes it and asks message 208. true when the
// answer was Esc (esc_flag 1); any other answer clears esc_flag.
bool step_interrupted();

// "%10.10s %30.30s" of the record's number and company name at row 12.
void show_step_progress(const void* record);

// The record's named lock on the data file by its number. Returns 0 when
// the step may change it (always in single-user mode), 84 when another
// station holds it (counted in *passed_over).
int16_t take_record_lock(int data_handle, const char* key, int* passed_over);
void release_record_lock(int data_handle, const char* key);

// Message 213 at row 20 (and on standard error, for unattended runs)
// when the step passed over records held elsewhere.
void show_passed_over(int passed_over);

// The rights test the walk asks of each record's owner code.
bool step_may_view(const char* owner);
