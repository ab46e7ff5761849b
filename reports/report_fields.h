// The fields a report prints beside its records: today's date, the page
// number, the record count and the address block (fields 1 to 11), the
// calculated fields T1 to T9 with their states, and pointing the field
// reference table at all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "lib/merge/address_block.h"
#include "reports/calc_formula.h"
#include "reports/report_dictionary.h"
#include "reports/report_records.h"
#include "reports/report_variant.h"

constexpr size_t kTodayTextSize = 17;     // "%3.3s %02d/%02d/%04d"

// One calculated field as it runs.
struct CalcState {
    int16_t width = 0;
    int16_t decimals = 0;
    double value = 0;
    char kind = 0;                        // '$', '%', 'N'; 0: not defined
    CompiledFormula formula{};
};

// The values fields 1 to 3 point at, and the address block of fields 4 to 11.
struct SystemValues {
    char today[kTodayTextSize] = {};
    int32_t page_number = 0;   // wider than the stored integers: long reports pass page 32,767
    double record_count = 0;
    int16_t one = 1;           // field 3 of the desk's reports
    char address[kAddressBlockSize] = {};
};

// Every entry of the table at the no-value block (zeroed), width 0.
void bind_no_values(FieldRef* refs, unsigned char* none);

// Field 1 of today: the weekday's first three letters and the date, month
// first (day first with EURODATE), NUL-terminated in 17 characters.
void build_today_text(char out[kTodayTextSize]);

// Sets fields 1 to 11 and T1 to T9 (entries and references) and compiles
// the formula of every defined slot in order (unless `compile` is false:
// the fields then keep the value 0); 0, or nonzero when one fails (its
// message has been shown, or it left groups open). The variant chooses
// what field 3 is and whether the address lines have names.
int prepare_report_fields(ReportDictionary& dictionary, FieldRef* refs, SystemValues& values,
                          const ReportDefinition& header, CalcState calcs[kCalcFields], bool attended,
                          bool compile = true, const ReportVariant& variant = kStepReport);

// Integer fields of the stored record read as 16-bit values (the desk's
// reports bind them so).
void bind_short_integers(FieldRef* refs, const FieldDictionary& dictionary);

// Evaluates the defined slots T1 to T9 in order, each stored at once.
void evaluate_calc_fields(CalcState calcs[kCalcFields], const ReportDictionary& dictionary, const FieldRef* refs);
