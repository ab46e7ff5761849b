// Breaks, subtotals and totals: the seven break entries of a run (TOTAL,
// SUBHEAD1-3, SUBTOTAL1-3), the accumulators of the fields their bands
// print, and the order in which the break bands fire for each record and
// at the end of a copy.
#pragma once

#include "reports/report_run.h"

// Fills the entries from the compiled layout of the run.
void setup_breaks(ReportRun& run);
// Once per record, before its own bands: closes the groups whose break
// field changed (innermost first) and sums the record into the rest.
// With end_of_copy every open group is closed and TOTAL printed. Returns
// 1 when a band run was stopped.
int check_total_breaks(ReportRun& run, bool end_of_copy);
// After check_total_breaks: the SUBHEAD bands of the groups that start
// with this record, outermost first. Returns 1 when stopped.
int check_subhead_breaks(ReportRun& run);
// Between copies: every group closed, every sum cleared.
void reset_breaks(ReportRun& run);
