// Where a finished report line goes: straight to the report output, or
// into the current label of a sheet with several labels across, whose
// rows are printed once the row of labels is full or the copy ends.
#pragma once

struct ReportRun;

// One finished line; 1 when the output has stopped (a failed write).
int put_report_line(ReportRun& run, const char* line);
// Prints the collected label rows (nothing with one label across); 1 when
// the output has stopped.
int flush_labels(ReportRun& run);
// Sets up the label buffer for the form: lines-per-page rows of 201.
// False when there is no memory for it.
bool allocate_labels(ReportRun& run);
// True when lines go into labels: several across, and the run collects them.
bool collects_labels(const ReportRun& run);
// True once the report output stopped on a failed write.
bool report_output_stopped();
