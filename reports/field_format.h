// The printed text of a report's field items: every field type by its
// dictionary entry, the date styles, notes by line, the description of a
// coded field's code and the columns of an account-rep record.
#pragma once

#include <cstddef>

#include "reports/report_variant.h"

struct ReportRun;

constexpr size_t kFieldTextSize = 256;
constexpr int kNoteLineItems = 60;

// The display text of a field op (ops 4 to 8 and 24 to 28), NUL-terminated.
void format_report_field(ReportRun& run, const unsigned char* op, char out[kFieldTextSize]);
// The description of the current code of a coded field (op 3 or 23):
// "%s NOT found" when the code has no record; empty for a blank code.
void code_description(ReportRun& run, const unsigned char* op, char out[kFieldTextSize]);
// Column 1 to 7 of the account-rep record of the 3-character code (name,
// title, phone, company, three address lines); empty when there is none.
void rep_column(ReportRun& run, int column, const char* rep, char out[kFieldTextSize]);

// A stored date by report date style: A to G (the listing: A to E), or the
// short display form. Empty when its first six characters are blank (the
// desk's variant: all eight).
void format_report_date(const char* date, char style, bool listing, char out[kFieldTextSize],
                        const ReportVariant& variant = kStepReport);
