// One report run: the definition and its compiled layout, the records and
// field tables the band code prints from, the page and label state, the
// code files read for descriptions, and the run's break entries. Every
// REPORT step, the CONTACTS listing and the tests build one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/records/output_records.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "reports/code_files.h"
#include "reports/layout_compiler.h"
#include "reports/report_fields.h"
#include "reports/report_variant.h"
#include "tasks/steps/kept_state.h"

enum class ReportKind {
    kContact,    // contact REPORT: contacts, their activities, their company's {fields}
    kCompany,    // company REPORT
    kListing,    // the company CONTACTS listing on the MASTER definition
};

// A line count that says no page was started yet in this copy.
constexpr int kNoPageYet = 10000;
constexpr int kPrintedLineWidth = 199;
constexpr int kLabelRowSize = 201;

struct PageState {
    int lines_per_page = 0;     // a label's height with labels across
    int width = 0;              // a label's width
    int line_count = kNoPageYet;
    int label_column = 0;
    int label_row = 0;
    int labels_across = 1;      // 1 to 4
    bool pause = false;         // ask for the next sheet on printer output
    bool printed = false;       // a line went to the output directly in this copy
};

// One record the band code reads, with its dictionary and field table.
struct RecordFields {
    ReportDictionary dictionary;
    FieldRef refs[kReportFieldSlots] = {};
    unsigned char none[kNoValueSize] = {};   // fields without a value point here
    unsigned char* record = nullptr;          // the record buffer (5290 bytes)
    size_t country_offset = 0;                // the country code in the record
};

// The break entries of a run: 0 TOTAL, 1 to 3 SUBHEAD, 4 to 6 SUBTOTAL,
// each with the accumulators of the fields its band prints.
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

// The activity summary of an ACT-SUBTOTAL band: per code the activities
// and their amount at the contact, the report and the three SUBTOTAL groups.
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

// Where a resumed run's state comes from and where the next one goes.
struct KeptPlace {
    std::vector<unsigned char> state;   // the state found for a resumed run; empty: none
    KeptSlots slots;                    // where it is kept; no paths: the run keeps none
    std::string file_name;              // the output file as the step names it
    bool output_goes_on = false;        // the file is cut back to its kept length, its opening strings in it
};

struct ReportRun {
    ReportKind kind = ReportKind::kContact;
    ReportVariant variant{};           // the desk's reports differ from the steps'
    bool attended = false;
    ReportDefinition header{};
    CompiledLayout layout{};
    RecordFields own;                  // the contact, or the company
    RecordFields company;              // the contact's company: {...} items
    bool company_items = false;        // braces are items (contact reports with the company file)
    ContactRecord contact{};
    CompanyRecord company_record{};
    ActivityRecord activity{};
    bool activity_clear = false;       // the activity holds zeros: no read or end of copy wrote it since
    CalcState calcs[kCalcFields];
    SystemValues values;
    PageState page;
    std::vector<char> labels;          // lines_per_page rows of 201 with labels across
    bool in_header = false;            // a HEADER band is running
    int detail_lines = 0;              // the detail band's lines, for NO BREAK
    bool uses_address = false;         // the layout prints or breaks on fields 4 to 11
    bool copy_printed = false;         // the listing printed a company in this copy
    bool printer_strings = false;      // strings 24 and 25 around the report
    bool keep_field_37 = false;
    CodeFiles files;
    BreakSet breaks;
    std::unique_ptr<ActivitySummary> summary;   // with an ACT-SUBTOTAL band
    KeptPlace kept;
};

