// The dictionary a report reads its fields by: the loaded dictionary with
// the report's own system fields 1 to 11, and its calculated fields T1 to
// T9 numbered after the last stored field; the 210 field numbers a report's
// field reference table holds.
#pragma once

#include <cstddef>

#include "lib/dictionary/field_dictionary.h"
#include "reports/report_records.h"

// The dictionary's 200 fields and T1 to T9 after them.
constexpr int kReportFieldSlots = kDictionarySlots + kCalcFields;
constexpr size_t kNoValueSize = 256;      // where a field without a value points

struct ReportDictionary {
    FieldDictionary fields{};             // as loaded; slots 1 to 11 set for the report
    FieldEntry calc[kCalcFields]{};       // count + 1 to count + 9

    int count() const { return fields.field_count; }
    // The entry of field n: 1 to count - 1 and count + 1 to count + 9; else nullptr.
    const FieldEntry* field(int n) const;
    // T1 to T9 as field numbers.
    int calc_field(int slot) const { return count() + slot; }
};

// Copies the loaded dictionary (slots 1 to 11 are the report's own).
void load_report_dictionary(ReportDictionary& out, const FieldDictionary& loaded);
