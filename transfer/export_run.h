// What one running export holds (definition, field choice, dictionary and
// field table, code letters, open files, buffers, output) and the line
// writers of its text: field descriptions, code lines, the company line,
// record lines, activity lines with their comments, and the closing line.
// Contacts and companies share all of it; the company export leaves out
// what only contacts have.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "lib/dictionary/field_dictionary.h"
#include "lib/merge/address_block.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "tasks/records/condition_records.h"
#include "tasks/steps/step_walk.h"
#include "tasks/records/task_list_records.h"
#include "transfer/export_fields.h"
#include "transfer/export_output.h"
#include "transfer/export_records.h"

constexpr int kCodeLetterSlots = 120;
constexpr size_t kAddressLineWidth = 37;

// Asked when a key waits while the records are exported.
constexpr int kMsgExportKeyQuestion = 256;

struct CompanyAddressView;
struct RecordFields;

struct ExportRun {
    bool company = false;            // a company export
    bool remote = false;             // REMOTE: changed records only, their flag cleared
    ExportDefinition definition{};
    std::string header_key;
    ExportFormat format = ExportFormat::kAcd;
    char chosen[kExportChoiceFields] = {};   // 'Y' per written field number
    bool uses_address = false;       // one of the fields 4 to 11 is chosen
    FieldDictionary dictionary{};    // the step's copy: 4 to 11 the address lines
    FieldRef refs[kDictionarySlots] = {};
    unsigned char none[256] = {};    // where fields without a value point
    char code_letters[kCodeLetterSlots] = {};
    char address[kAddressBlockSize] = {};
    int code_handle = 0;             // P3.DAT
    int activity_handle = 0;         // P4.DAT (contacts)
    int company_handle = 0;          // P2.DAT for company lines (contacts)
    StepFile own_files[2];           // the kind's own files (contacts: P4.DAT, P2.DAT)
    unsigned char record[kRecordBufferSize] = {};
    ActivityRecord activity{};
    CompanyRecord company_line_record{};
    bool company_line_loaded = false;
    OutputStepParams* params = nullptr;      // the activity conditions (contacts), or nullptr
    const CompiledCondition* formula = nullptr;
    uint32_t mail_file = 0;          // the e-mail data file's number plus 1, kept in the restart notes
    bool same_file = true;           // a resumed run writes the file the run cut off was writing
    char export_date[9] = {};        // YYYYMMDD, taken when the walk starts
    // The company export's address lines.
    std::unique_ptr<RecordFields> company_fields;
    std::unique_ptr<CompanyAddressView> company_view;
    ExportOutput out;
    std::string value;               // work text of one value
    ExportRun();
    ~ExportRun();
};

// A tag as written: its trailing blanks removed.
std::string_view export_tag(const char (&tag)[kExportTagSize]);
bool export_tag_blank(const char (&tag)[kExportTagSize]);

// The field choice and the dictionary copy (entries 4 to 11 alpha, 37
// wide); `loaded` is the run's dictionary, `choice` nullptr for every
// field from 21.
void set_export_fields(ExportRun& run, const FieldDictionary& loaded, const ExportFieldChoice* choice);
// The code letters of the chosen coded fields; 1 when the dictionary file
// does not open (the export ends), else 0.
int load_export_code_letters(ExportRun& run);

// The line writers append to the output's held lines. The two that read
// files or wait for keys return 1 when the export must end.
void write_field_descriptions(ExportRun& run);
int write_code_lines(ExportRun& run);
void write_company_line(ExportRun& run, const char* company_number);
void write_record_line(ExportRun& run);
void write_activity_lines(ExportRun& run, const char* record_number, const char* since);
void write_closing_line(ExportRun& run);
