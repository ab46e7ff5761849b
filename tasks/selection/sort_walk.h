// How a selection walks its data file: along the start key, or in the
// order the records lie in the file where neither the start key nor the
// order can change what is selected (kinds A and F over every record,
// without a maximum: the sort file puts the entries in their order). In
// file order the record manager passes over, where they lie, the records
// that cannot be selected.
#pragma once

#include "platform/recman/recman.h"
#include "tasks/selection/selection_run.h"

// Whether the selection, its start key positioned and its conditions
// read, may walk in file order.
bool may_walk_in_file_order(SelectionRun& s);

// Starts the file-order walk with `filter` on the data file's steps; false
// when the file cannot give one (the walk then goes along the start key).
bool start_file_order_walk(SelectionRun& s, const recman::StepFilter& filter);
void end_file_order_walk(SelectionRun& s);

// The next record of the walk in s.record: 1, or 0 at the end of the walk.
int next_selection_record(SelectionRun& s);

// How far into the record buffer the sort key's cleaning of its fields
// reaches (0 when it touches none of the record's own bytes).
size_t sort_field_extent(const SelectionRun& s);
// How far into a record the condition lines' fields reach (their tests
// fill blank fields in place).
size_t condition_field_extent(const SelectionRun& s);

// A record of `length` bytes (its length word) now fills the buffer: bytes
// an earlier, longer record left beyond it are cleared, so no test or key
// depends on which record came before.
void clear_after_record(SelectionRun& s, size_t length);

// How far into the activity buffer its fields reach: all of them, since
// condition tests and the sort key work on them in place.
size_t activity_field_extent(const SelectionRun& s);
// Zeroes the activity buffer as far as anything may have written it since
// it was last zeroed: the last activity read and the fields' reach.
void clear_activity(SelectionRun& s);
