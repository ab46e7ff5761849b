// The break entries and their accumulators. Break values are compared in
// a normalised copy; nothing here writes into the record.
#include "reports/report_breaks.h"

#include <algorithm>
#include <cstring>

#include "reports/activity_summary.h"
#include "reports/band_interpreter.h"
#include "reports/report_run.h"

namespace {

// Decides for each record which subtotal, total and subhead bands print, by comparing the break
// fields with values kept from the group before, and keeps the sums those bands show. setup_breaks
// fills run.breaks from the compiled layout; check_total_breaks then runs before
// check_subhead_breaks for each record and once more at the end of a copy, and reset_breaks
// readies the entries for the next copy. While a group prints, print_group points the run's field
// references at its accumulators instead of the record.
int entry_band(int entry) {
    if (entry == 0) return kBandTotal;
    return entry < kFirstSubtotalEntry ? kBandSubhead1 + entry - 1 : kBandSubtotal1 + entry - kFirstSubtotalEntry;
}

bool is_number_type(uint8_t type) { return type == kNumeric || type == kDollar || type == kPercent; }

uint8_t type_of(const ReportRun& run, int field) {
    const FieldEntry* e = run.own.dictionary.field(field);
    return e ? e->type : 0;
}

// The characters a break compares: a number's whole value, otherwise the
// break width within what the field's value and the store hold.
int compare_width(const ReportRun& run, int field, int width) {
    const int held = run.own.refs[field].width;
    if (is_number_type(type_of(run, field))) return std::min(8, held);
    // A break width of 30 on a field of 12 compares 12 characters if the store holds them. A width
    // of 0 compares nothing, so such a field breaks only at the end of a copy.
    return std::clamp(std::min(width, held), 0, static_cast<int>(run.breaks.value_size));
}

// A NUL after nothing but blanks ends the text as blank, and a width of 0 counts as blank too.
bool blank_value(const unsigned char* v, int width) {
    for (int i = 0; i < width; ++i) {
        if (v[i] == 0) return true;
        if (v[i] != ' ') return false;
    }
    return true;
}

// The break field's current value as it is compared: a blank date, phone,
// time or text counts as blanks over its width, whether blanks or zeros.
void normalised(const ReportRun& run, const BreakEntry& e, unsigned char* out) {
    // Callers copy the whole store into previous, so the bytes past the width must be defined.
    std::memset(out, 0, kBreakStoreSize);
    const unsigned char* v = run.own.refs[e.field].value;
    std::memcpy(out, v, static_cast<size_t>(e.width));
    const uint8_t type = type_of(run, e.field);
    if (is_number_type(type)) return;
    const int span = type == kDate ? 8 : type == kPhone ? 10 : type == kTime ? 4 : e.width;
    // A date is judged over 8 characters even when the break compares fewer; the limit to the
    // reference's width keeps the test inside the field.
    if (blank_value(v, std::min<int>(span, run.own.refs[e.field].width))) std::memset(out, ' ', static_cast<size_t>(e.width));
}

void build_accumulators(ReportRun& run, BreakEntry& e) {
    e.accumulators.clear();
    const unsigned char* at = band_code(run.layout.code, e.band);
    if (at == nullptr) return;
    // A length of 0 ends the walk, as the next operation could not be found.
    for (size_t n; *at != kOpEndBand && (n = op_length(at, code_room(run.layout.code, at))) != 0; at += n) {
        // Operations above kCompanyOpShift get no accumulator, because the number is used here as
        // an index into the own record's references.
        if (!is_field_op(at[0]) || at[0] > kCompanyOpShift) continue;
        const int field = at[kOperandField];
        BreakAccumulator a;
        a.field = field;
        a.width = run.own.refs[field].width;
        // This pointer is what print_group puts back later, so the references must be bound before
        // setup_breaks runs.
        a.value = run.own.refs[field].value;
        e.accumulators.push_back(a);
    }
}

// A copy of the field's current value, as much as an accumulator keeps.
void copy_current(const ReportRun& run, BreakAccumulator& a) {
    std::memset(a.total, 0, sizeof a.total);
    const size_t keep = is_number_type(type_of(run, a.field)) ? sizeof(double) : run.breaks.text_total;
    std::memcpy(a.total, a.value, std::min(static_cast<size_t>(std::max(a.width, 0)), keep));
}

// After a break the current record is the first of the new group, so its count starts at 1 and not
// at the running count in the field, say 58.
void start_accumulators(ReportRun& run, BreakEntry& e, bool count_from_one) {
    for (BreakAccumulator& a : e.accumulators) {
        copy_current(run, a);
        if (count_from_one && a.field == kFieldRecordCount) {
            const double one = 1;
            std::memcpy(a.total, &one, sizeof one);
        }
    }
}

void add_record(ReportRun& run, BreakEntry& e) {
    for (BreakAccumulator& a : e.accumulators) {
        // Text keeps the latest record's value. A break is noticed only when the next record is
        // already in place, so the closing band needs this copy to print the old group's text.
        if (!is_number_type(type_of(run, a.field))) {
            copy_current(run, a);
            continue;
        }
        double sum = 0, value = 1;
        std::memcpy(&sum, a.total, sizeof sum);
        // The record count adds 1 for each record instead of its own running value: three records
        // give 3, not 1 + 2 + 3.
        if (a.field != kFieldRecordCount) std::memcpy(&value, a.value, sizeof value);
        sum += value;
        std::memcpy(a.total, &sum, sizeof sum);
    }
}

// The entry's band printed with its fields at the group's totals.
int print_group(ReportRun& run, int j) {
    BreakEntry& e = run.breaks.entries[j];
    for (BreakAccumulator& a : e.accumulators) run.own.refs[a.field].value = a.total;
    if (j != 0) {
        // The group's own value prints exactly its break width long.
        for (BreakAccumulator& a : e.accumulators)
            if (a.field == e.field && !is_number_type(type_of(run, a.field)) && e.width < static_cast<int>(sizeof a.total))
                std::memset(a.total + e.width, 0, sizeof a.total - static_cast<size_t>(e.width));
    }
    int stopped = run_band(run, e.band);
    // The summary runs while the references still point at the totals, and is left out when the
    // band was stopped. The references are restored either way.
    if (stopped == 0 && run.summary && band_code(run.layout.code, kBandActSubtotal) != nullptr)
        stopped = print_activity_summary(run, j == 0 ? kSummaryReport : kSummarySubtotal1 + j - kFirstSubtotalEntry);
    for (BreakAccumulator& a : e.accumulators) run.own.refs[a.field].value = a.value;
    return stopped;
}

}  // namespace

void setup_breaks(ReportRun& run) {
    BreakSet& b = run.breaks;
    const bool company = run.kind != ReportKind::kContact;
    b.value_size = company ? kCompanyBreakValueSize : kBreakStoreSize;
    b.text_total = company ? kCompanyAccumulatorText : kBreakStoreSize - 1;
    for (BreakEntry& e : b.entries) e = BreakEntry{};
    for (int entry = 1; entry < kBreakEntries; ++entry) {
        // TOTAL has no break field, so the table starts at entry 1: entry 4, the first subtotal,
        // reads break_field[3].
        const int field = run.layout.code.break_field[entry - 1];
        if (field == 0) continue;
        BreakEntry& e = b.entries[entry];
        e.field = field;
        e.width = compare_width(run, field, run.layout.break_widths[entry - 1]);
        e.band = entry_band(entry);
        // Subheads get no accumulators; their bands print the current record's values.
        if (entry >= kFirstSubtotalEntry) build_accumulators(run, e);
    }
    if (band_code(run.layout.code, kBandTotal) != nullptr) {
        BreakEntry& e = b.entries[0];
        e.field = kTotalField;
        e.band = kBandTotal;
        build_accumulators(run, e);
    }
}

int check_total_breaks(ReportRun& run, bool end_of_copy) {
    BreakEntry* entries = run.breaks.entries;
    if (end_of_copy && entries[0].field == kTotalField) entries[0].field = kTotalAtEnd;
    // TOTAL comes first so that the record is in its sums before a subtotal break returns from the
    // loop.
    for (int at : {0, 4, 5, 6}) {
        BreakEntry& e = entries[at];
        if (e.field == 0) continue;
        unsigned char value[kBreakStoreSize];
        bool broke = e.field == kTotalAtEnd;
        if (at != 0) {
            // A copy that saw no record has no group to close.
            if (end_of_copy && !e.open) return 0;
            normalised(run, e, value);
            // The first record of a copy only opens the group: there is nothing to print yet, and
            // its values start the sums.
            if (!e.open) {
                std::memcpy(e.previous, value, sizeof value);
                e.open = true;
                start_accumulators(run, e, false);
                continue;
            }
            // At the end every open group closes, whatever its field holds.
            broke = end_of_copy || std::memcmp(value, e.previous, static_cast<size_t>(e.width)) != 0;
        }
        if (!broke) {
            add_record(run, e);
            continue;
        }
        int stopped = 0;
        // A change at entry 5 prints 6, then 5. Entry 4 has already added the record in its own
        // turn and stays open. At the end of a copy with a TOTAL band, at is 0, so the open
        // subtotals print before it.
        for (int j = kBreakEntries - 1; j >= at; --j) {
            BreakEntry& g = entries[j];
            if (g.field == 0 || (j > 0 && j < kFirstSubtotalEntry) || (j > 0 && !g.open)) continue;
            stopped |= print_group(run, j);
            if (j != 0) {
                normalised(run, g, value);
                std::memcpy(g.previous, value, sizeof value);
            }
            start_accumulators(run, g, true);
        }
        // The inner groups were restarted with this record, so going on with the loop would add it
        // to them a second time.
        return stopped;
    }
    return 0;
}

int check_subhead_breaks(ReportRun& run) {
    BreakEntry* entries = run.breaks.entries;
    for (int at = 1; at < kFirstSubtotalEntry; ++at) {
        BreakEntry& e = entries[at];
        if (e.field == 0) continue;
        unsigned char value[kBreakStoreSize];
        normalised(run, e, value);
        // An entry not yet open counts as changed, so the first record prints every subhead in
        // use.
        if (e.open && std::memcmp(value, e.previous, static_cast<size_t>(e.width)) == 0) continue;
        // A change in an outer group starts the inner ones anew even if their values are equal: a
        // change at entry 2 prints 2 and 3.
        for (int j = at; j < kFirstSubtotalEntry; ++j) {
            BreakEntry& g = entries[j];
            if (g.field == 0) continue;
            if (run_band(run, g.band) != 0) return 1;
            normalised(run, g, value);
            std::memcpy(g.previous, value, sizeof value);
            g.open = true;
        }
        return 0;
    }
    return 0;
}

// The closing bands restart the sums with the last record's values. Without clearing them, the
// next copy's TOTAL would include that record twice.
void reset_breaks(ReportRun& run) {
    for (BreakEntry& e : run.breaks.entries) {
        if (e.field == 0) continue;
        e.open = false;
        std::memset(e.previous, 0, sizeof e.previous);
        for (BreakAccumulator& a : e.accumulators) std::memset(a.total, 0, sizeof a.total);
        if (e.field == kTotalAtEnd) e.field = kTotalField;
    }
}
