// The activity summary of a contact report's ACT-SUBTOTAL band: per
// activity code the number of activities and their amount, kept at five
// levels (the contact, the report, the three SUBTOTAL groups) and printed
// one line per code with a total line.
#pragma once

#include "lib/records/activity_record.h"

struct ReportRun;

constexpr int kSummaryEntries = 150;     // entry 0 takes what finds no room
constexpr int kSummaryLevels = 5;
constexpr int kSummaryContact = 0;
constexpr int kSummaryReport = 1;
constexpr int kSummarySubtotal1 = 2;     // to 4

struct SummaryEntry {
    char code[3] = {};
    double counts[kSummaryLevels] = {};
    double amounts[kSummaryLevels] = {};
};

struct ActivitySummary {
    int count = 0;                        // entries 1 to count hold codes
    SummaryEntry entries[kSummaryEntries];
};

void clear_activity_summary(ActivitySummary& summary);
// Counts one activity at every level.
void add_to_activity_summary(ActivitySummary& summary, const ActivityRecord& activity);
// Prints and clears one level through the ACT-SUBTOTAL band; 1 when stopped.
int print_activity_summary(ReportRun& run, int level);
