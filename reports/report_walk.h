// What the REPORT steps share around their walk of the selection: loading
// the report from the step's parameter record, the per-record sequence up
// to the detail band, and the copies, each one walk of the selection with
// its end-of-copy totals, ending with the output closed.
#pragma once

#include "reports/report_run.h"
#include "tasks/step_type.h"
#include "tasks/steps/step_walk.h"

bool has_band(const ReportRun& run, int band);

// The records a report prints between two looks at its progress (the
// walk's; print_copies keeps the report's state with it). A long report
// keeps its progress less often as it goes on: every kReportProgressEvery
// records at first, then every tenth of what it printed, at most every
// kReportProgressMost records, so that a kill costs it little to print
// again and the keeping costs it little on the way.
constexpr int kReportProgressEvery = 100;
constexpr long kReportProgressMost = 1000;
// Whether a report that printed `done` records, `since` of them after its
// last keep, keeps its progress now.
bool report_keeps_progress(long done, long since);
// How a report walks the selection: the report's key question, its own
// progress line, and the progress looked at every kReportProgressEvery
// records.
StepWalkForm report_walk_form(ListSide side, const ScanForm& scan = ScanForm{});

// The run asks its questions (alignment test, warnings) in compdesk's
// attended lists; taskrun's context never asks.
bool report_attended(const TaskRunContext& context);

// Loads the report named by the step's parameter (or by `code`) with the
// output choice of the step's parameter record; false when it did not
// start (its message shown). A run that resumes goes on from the state
// kept with its progress, its file cut back to the length kept with it;
// without such a state it adds to its file.
bool load_report(ReportRun& run, const StepCall& call, const char* code = nullptr);

// The breaks set up, NO BREAK's line count, esc_flag clear: ready to print.
void prepare_printing(ReportRun& run);

// One record up to its detail band: the record count, the calculated
// fields, the breaks, NO BREAK and the detail band itself. 1 when stopped.
int start_detail(ReportRun& run);

// Prints `copies` copies (0 and 1: one), each a walk of the selection in
// `form` that hands every record to `work` and ends with the report's
// totals (the listing's: its last labels; a copy of the listing that
// printed nothing ends without a page end), then closes the output. The
// outcome of the step: kDone, kInterrupted (the resume key names the
// record it stopped at) or kFailed (the output failed).
StepOutcome print_copies(ReportRun& run, StepCall& call, const StepWalkForm& form, int copies,
                         const RecordWorker& work);
