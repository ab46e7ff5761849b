// Counting activities by code and printing a level of the summary: fields
// 3, 13 and 16 point at the line's count, code and amount while the
// ACT-SUBTOTAL band runs, and get their references back afterwards.
#include "reports/activity_summary.h"

#include <algorithm>
#include <cstring>

#include "reports/band_interpreter.h"
#include "reports/report_run.h"

namespace {

// Tallies activities per code and prints the table one level at a time. Adding raises all levels
// of an entry together, while printing empties just the level it prints, so the other levels go on
// adding up. The run's field references are borrowed for the printing, which is why every path
// must reach the lines that restore them.
constexpr int kFieldCode = 13;
constexpr int kFieldAmount = 16;

}  // namespace

void clear_activity_summary(ActivitySummary& summary) { summary = ActivitySummary{}; }

void add_to_activity_summary(ActivitySummary& summary, const ActivityRecord& activity) {
    int at = 0;
    for (int i = 1; i <= summary.count; ++i)
        if (std::memcmp(summary.entries[i].code, activity.activity_code, 3) == 0) at = i;
    // Codes start at entry 1. Once the table is full a new code leaves at on 0, so entry 0 gathers
    // what found no place.
    if (at == 0 && summary.count < kSummaryEntries - 1) {
        at = ++summary.count;
        std::memcpy(summary.entries[at].code, activity.activity_code, 3);
    }
    double amount = 0;
    std::memcpy(&amount, &activity.amount, sizeof amount);
    SummaryEntry& e = summary.entries[at];
    for (int level = 0; level < kSummaryLevels; ++level) {
        e.counts[level] += 1;
        e.amounts[level] += amount;
    }
}

int print_activity_summary(ReportRun& run, int level) {
    ActivitySummary& s = *run.summary;
    FieldRef* refs = run.own.refs;
    const FieldRef kept[] = {refs[kFieldRecordCount], refs[kFieldCode], refs[kFieldAmount]};
    // Whole entries move, so the figures of each level stay with their code. Entry 0 is left out
    // of the sort and comes first.
    std::sort(s.entries + 1, s.entries + 1 + s.count, [](const SummaryEntry& a, const SummaryEntry& b) {
        return std::memcmp(a.code, b.code, 3) < 0;
    });
    double count = 0, amount = 0;
    int lines = 0, stopped = 0;
    for (int i = 0; i <= s.count && stopped == 0; ++i) {
        SummaryEntry& e = s.entries[i];
        if (e.counts[level] <= 0) continue;
        refs[kFieldRecordCount].value = reinterpret_cast<unsigned char*>(&e.counts[level]);
        refs[kFieldCode].value = reinterpret_cast<unsigned char*>(e.code);
        refs[kFieldAmount].value = reinterpret_cast<unsigned char*>(&e.amounts[level]);
        stopped = run_band(run, kBandActSubtotal);
        count += e.counts[level];
        amount += e.amounts[level];
        e.counts[level] = 0;
        e.amounts[level] = 0;
        ++lines;
    }
    // A single line would equal its own total.
    if (lines > 1 && stopped == 0) {
        char no_code[3] = {' ', ' ', ' '};
        refs[kFieldRecordCount].value = reinterpret_cast<unsigned char*>(&count);
        refs[kFieldCode].value = reinterpret_cast<unsigned char*>(no_code);
        refs[kFieldAmount].value = reinterpret_cast<unsigned char*>(&amount);
        stopped = run_band(run, kBandActSubtotal);
    }
    // The references may now point at locals of this function, so they are restored after a stop
    // too.
    refs[kFieldRecordCount] = kept[0];
    refs[kFieldCode] = kept[1];
    refs[kFieldAmount] = kept[2];
    return stopped;
}
