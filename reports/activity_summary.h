// The activity summary of a contact report's ACT-SUBTOTAL band: per
// activity code the number of activities and their amount, kept at five
// levels (the contact, the report, the three SUBTOTAL groups) and printed
// one line per code with a total line.
#pragma once

#include "lib/records/activity_record.h"
#include "reports/report_run.h"

void clear_activity_summary(ActivitySummary& summary);
// Counts one activity at every level.
void add_to_activity_summary(ActivitySummary& summary, const ActivityRecord& activity);
// Prints and clears one level through the ACT-SUBTOTAL band; 1 when stopped.
int print_activity_summary(ReportRun& run, int level);
