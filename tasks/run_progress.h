// A run's progress in its restart record, kept so that a run killed at any
// moment and started again applies every record change exactly once: the
// record in flight (its number and a digest of its bytes before the
// change), the chain the list was run in, and a digest of the sort file
// the steps walk, by which a resumed run knows that file for its own.
// The files are separate databases: a record change and the progress can
// share no transaction, so the progress is written before each change and
// the one record that may have been in flight is decided on resume.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tasks/records/task_list_records.h"

// A fresh restart record of the list: step "01", no resume key, no record
// in flight, the chain's head.
TaskRestart fresh_restart(const char* list_name, const char* chain_head);

// Whether a stored record is a restart record one can resume: its length
// word at least the fixed part, its step two digits 01 to 13.
bool restart_is_valid(const TaskRestart& restart, uint16_t read_length);

// The record in flight, as a resumed walk decides it.
struct InFlight {
    char number[11] = {};
    uint64_t digest = 0;
    unsigned char extra[sizeof(TaskRestart::in_flight_extra)] = {};
    bool has_extra() const;
};
// The restart record's record in flight; false when there is none.
bool in_flight_of(const TaskRestart& restart, InFlight* out);
// Notes the record about to be changed (number, 10 characters; digest of
// its bytes now) and clears the step's extra.
void note_in_flight(TaskRestart& restart, const char* number, uint64_t digest);
// The step's own note on the change in flight (at most 19 bytes).
void note_in_flight_extra(TaskRestart& restart, const void* extra, size_t size);
// The step moved on: no record in flight, none marked done.
void clear_step_progress(TaskRestart& restart);

// FNV-1a of a stored record's bytes up to its own length word (at most
// capacity bytes).
uint64_t record_digest(const void* record, size_t capacity);

// A digest of the entries of the sort file at path (their keys, in no
// order); 0 when it cannot be opened or holds none.
uint64_t sort_file_digest(const char* path);
uint64_t stored_sort_digest(const TaskRestart& restart);
void store_sort_digest(TaskRestart& restart, uint64_t digest);

// The stamp of the output state a step kept beside the task file at the
// progress written with it (a report's page, groups and totals, and its
// file's length): a resumed step takes the state that carries the same
// stamp. 0: none kept. The stamp goes when the step moves on.
uint64_t stored_output_stamp(const TaskRestart& restart);
void store_output_stamp(TaskRestart& restart, uint64_t stamp);

// The chain head of a record (trailing blanks kept, 10 characters).
bool same_chain_head(const TaskRestart& restart, const char* head);
