// The run-time criteria record of a desk report ("R" + code + "02" beside
// its layout): output choice, copies, activity order and conditions, its
// defaults, its storage (deleted rather than kept at the defaults) and the
// check of its activity expression before anything is stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tasks/records/condition_records.h"
#include "tasks/records/task_list_records.h"

constexpr size_t kReportCriteriaSize = 916;
constexpr size_t kCriteriaKeySize = 9;
// The form's part of the record: activity order to copies.
constexpr size_t kCriteriaFormBytes = 40;

#pragma pack(push, 1)
// The first 916 bytes of an output step's parameter record.
struct ReportCriteria {
    uint16_t length;              // 916
    char key[kCriteriaKeySize];   // "R", the 6-character code, "02"
    char unused_11[3];
    char activity_order;          // 'A' oldest first, 'D' newest first, 'L' only the newest that passes
    char output_device;           // blank: ask; '1'-'3', 'F', 'S', 'E'
    char printer_code[6];
    char output_file[30];
    uint16_t copies;
    char expression[kFormulaSize];   // two lines of 67; blank: every activity
    ConditionLine conditions[kConditionLines];
};
#pragma pack(pop)
static_assert(sizeof(ReportCriteria) == kReportCriteriaSize);
static_assert(offsetof(ReportCriteria, key) == 2);
static_assert(offsetof(ReportCriteria, activity_order) == offsetof(OutputStepParams, activity_order));
static_assert(offsetof(ReportCriteria, output_device) == offsetof(OutputStepParams, output_device));
static_assert(offsetof(ReportCriteria, printer_code) == offsetof(OutputStepParams, printer_code));
static_assert(offsetof(ReportCriteria, output_file) == offsetof(OutputStepParams, output_file));
static_assert(offsetof(ReportCriteria, copies) == offsetof(OutputStepParams, copies));
static_assert(offsetof(ReportCriteria, expression) == offsetof(OutputStepParams, activity_formula));
static_assert(offsetof(ReportCriteria, conditions) == offsetof(OutputStepParams, conditions));
static_assert(offsetof(ReportCriteria, copies) + sizeof(uint16_t) - offsetof(ReportCriteria, activity_order) ==
              kCriteriaFormBytes);

// "R%6.6s02" of the report code, terminated.
struct CriteriaKey {
    char text[kCriteriaKeySize + 1];
};
CriteriaKey report_criteria_key(const char* code);

// The defaults with the key of `code`: order 'A', copies 1, the rest clear.
void preset_report_criteria(ReportCriteria& criteria, const char* code);
// The stored record over the defaults; a missing one leaves them, and of
// one stored at another length only its own 916 bytes (at most) count. The
// status of the read (4 when missing).
int16_t read_report_criteria(int handle, const char* code, ReportCriteria& criteria);
// True when the n bytes are all blanks or zeros.
bool blank_or_zero(const char* bytes, size_t n);
// True when the record holds nothing but defaults (whatever its copies):
// blank expression, order 'A', no device, printer code or file.
bool criteria_at_defaults(const ReportCriteria& criteria);
// Writes the record, or deletes the stored one when it holds only
// defaults; file errors go to the fatal report. 0 when done.
int16_t store_report_criteria(int handle, ReportCriteria& criteria);
// Deletes the stored record of `criteria`'s key; 0 or 4 (none stored).
int16_t delete_report_criteria(int handle, const ReportCriteria& criteria);

// Shows each fault of the expression (messages 76 to 79) and returns the
// number found: words other than a condition letter with a field, "&",
// "AND", "|" and "OR"; characters other than letters, "&", "|", blanks
// and parentheses; parentheses that do not balance.
int check_criteria_expression(const char* expression, const ConditionLine* conditions);
// The editor's test before the record is stored: the check above, then
// the activity formula's own compiler (message 113 on an error), so what
// is stored always compiles when the report prints. True when accepted.
bool criteria_expression_accepted(const ReportCriteria& criteria);
