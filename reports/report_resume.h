// A report's place kept with the run's progress, so that a run killed at
// any moment and resumed prints exactly what an uninterrupted run prints:
// the copy, page number, line on the page, labels collected, open groups,
// every subtotal, total, calculated field and activity summary, and the
// length of its file.
//
// The restart record (in the task file) and the report's file share no
// transaction, so the state goes to a file of the run beside the task
// file, in one of two slots, before the restart record is written:
//   1. the held lines are written out and the file's length taken;
//   2. the state, with a new random stamp, replaces the slot that the
//      restart record on disk does not name (the other one stays whole);
//   3. the stamp goes into the restart record with the resume key of the
//      record just done, and the walk writes the record.
// A kill before 3 leaves the restart record naming the older slot, still
// whole; a torn slot fails its check. On resume the slot whose stamp and
// resume key are the restart record's is taken: the file is cut back to
// its kept length, the state put back, and the walk goes on after the
// record done. A resumed step without such a state (it stopped at a key,
// or the state is gone) adds to its file, as a flag of the output; when
// the restart record named a state that is gone or damaged, a message
// says so.
// The slots are written without waiting for the disk: the scheme holds
// for a killed process; after a crash of the machine a file shorter than
// kept is refused with a message, never overwritten.
#pragma once

#include <cstdint>

#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

struct ReportRun;

// Before the output opens: finds the state the restart record names when
// the step resumes after a record done, and sets the next open of the
// output to go on in its file (or, with no state, to add to the file).
void find_kept_report(ReportRun& run, const StepCall& call);

// The copy the run resumes in (1 when it does not resume from a state).
int kept_report_copy(const ReportRun& run);

// Puts the found state into the run at the start of its copy; false when
// it does not fit the run's layout (its values are then undefined).
bool restore_kept_report(ReportRun& run);

// At a progress point: the held lines written out, the state kept in the
// free slot and its stamp stored in the restart record, which the caller
// writes next. false when the output stopped or the state did not go out.
bool keep_report_state(ReportRun& run, TaskRestart& restart, int copy);

// The slots removed. A step that ends leaves them: until the restart
// record says the step is done, a kill may still resume from them; the
// next fresh start of the list removes them.
void forget_kept_report(ReportRun& run);
