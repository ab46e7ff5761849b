// One report run: the definition and its compiled layout, the records and
// field tables the band code prints from, the page and label state, the
// code files read for descriptions, and the run's break entries. Every
// REPORT step, the CONTACTS listing and the tests build one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/output/output_records.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "reports/activity_summary.h"
#include "reports/layout_compiler.h"
#include "reports/report_breaks.h"
#include "reports/report_fields.h"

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

// The code files of descriptions and rep columns, opened read-only when
// first needed and kept for the run.
struct CodeFile {
    int handle = 0;
    bool owned = false;
    bool tried = false;
};
struct CodeFiles {
    CodeFile p3;          // P3.DAT of the data directory
    CodeFile codes;       // CODES.SYS
    CodeFile p5;          // P5.DAT of the definitions directory
    std::vector<unsigned char> buffer;
};

struct ReportRun {
    ReportKind kind = ReportKind::kContact;
    bool attended = false;
    ReportDefinition header{};
    CompiledLayout layout{};
    RecordFields own;                  // the contact, or the company
    RecordFields company;              // the contact's company: {...} items
    bool company_items = false;        // braces are items (contact reports with the company file)
    ContactRecord contact{};
    CompanyRecord company_record{};
    ActivityRecord activity{};
    CalcState calcs[kCalcFields];
    SystemValues values;
    PageState page;
    std::vector<char> labels;          // lines_per_page rows of 201 with labels across
    bool in_header = false;            // a HEADER band is running
    int detail_lines = 0;              // the detail band's lines, for NO BREAK
    bool uses_address = false;         // the layout prints or breaks on fields 4 to 11
    bool printer_strings = false;      // strings 24 and 25 around the report
    bool keep_field_37 = false;
    CodeFiles files;
    BreakSet breaks;
    std::unique_ptr<ActivitySummary> summary;   // with an ACT-SUBTOTAL band
};

// Closes the code files the run opened.
void close_code_files(CodeFiles& files);
// The handle of a code file, opening it read-only on first use (0 when it
// does not open): P3.DAT of the data directory, CODES.SYS, P5.DAT of the
// definitions directory.
int code_file_p3(CodeFiles& files);
int code_file_codes(CodeFiles& files);
int code_file_p5(CodeFiles& files);
