// A new activity's place in P4.DAT, for every writer of one (ACTIVITY, the
// letter sequences' ALS activity, the desk): the lowest free sequence of
// its contact and date, the insert that takes the next free one when
// another station took that sequence first, and a resumed run's check of
// the activity it noted before it was cut off.
#pragma once

#include <cstdint>
#include <functional>

#include "lib/records/activity_record.h"
#include "tasks/run_progress.h"

// Every sequence of the date is in use (or was taken while trying).
constexpr int16_t kNoFreeSequence = -2;

// The lowest sequence from `first` on whose key (the activity's record
// number and date, then the sequence) P4.DAT does not hold yet, stored in
// the activity and its key (kActivityKeyLength + 1 bytes); false when all
// up to 255 are taken.
bool find_free_activity_sequence(int activity_handle, ActivityRecord& activity, char* key, int first = 0);

// Called with the key just before each insert is tried (a walk notes it in
// the run's progress, so that a resumed run can tell whether it was made).
using BeforeInsert = std::function<void(const char* key)>;

// Inserts the activity (whose length word the caller set) under the lowest free
// sequence from `first` on. The choice is a read before the insert, so
// another station may take the same sequence in between: the insert then
// finds the key there (never writes over it) and the next free sequence is
// tried, up to 255. The sequence and key are in `activity` and `key` after
// it. 0; kNoFreeSequence; or the status of an insert that failed otherwise.
int16_t insert_new_activity(int activity_handle, ActivityRecord& activity, char* key, int first = 0,
                            const BeforeInsert& before_insert = {});

// For the record in flight of a resumed run whose note is the key of the
// activity its step was inserting: whether P4.DAT holds that activity with
// the code the step writes (its insert was made before the run was cut
// off). The key is put into `key` (kActivityKeyLength + 1 bytes) either way.
bool noted_activity_stored(int activity_handle, const InFlight& in_flight, const char* code, char* key);
