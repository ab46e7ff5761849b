// Breaks, subtotals and totals: the seven break entries of a run (TOTAL,
// SUBHEAD1-3, SUBTOTAL1-3), the accumulators of the fields their bands
// print, and the order in which the break bands fire for each record and
// at the end of a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReportRun;

constexpr int kBreakEntries = 7;          // 0 TOTAL, 1-3 SUBHEAD, 4-6 SUBTOTAL
constexpr int kFirstSubtotalEntry = 4;
constexpr size_t kBreakStoreSize = 80;    // the previous value and an accumulator's total
constexpr size_t kCompanyBreakValueSize = 30;
constexpr size_t kCompanyAccumulatorText = 31;
constexpr int kTotalField = -1;
constexpr int kTotalAtEnd = -2;

struct BreakAccumulator {
    int field = 0;
    int width = 0;                        // the field's reference width
    unsigned char* value = nullptr;       // the field's own value
    unsigned char total[kBreakStoreSize] = {};   // a sum (double) or the last value
};

struct BreakEntry {
    int field = 0;                        // the break field; kTotalField; 0: not used
    int width = 0;                        // the characters compared
    int band = 0;                         // the band it runs
    bool open = false;                    // a group has started (the first record was seen)
    unsigned char previous[kBreakStoreSize] = {};
    std::vector<BreakAccumulator> accumulators;
};

struct BreakSet {
    BreakEntry entries[kBreakEntries];
    size_t value_size = kBreakStoreSize;      // what a break value may hold
    size_t text_total = kBreakStoreSize - 1;  // what an accumulated text keeps
};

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
