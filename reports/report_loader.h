// Loading a report for printing: the header and layout read and compiled,
// the prompts asked, the paper form read, the output chosen and opened,
// the printer checked and the alignment test offered. Every stop shows its
// message, closes what the loading opened and leaves esc_flag set.
#pragma once

#include "lib/messages/message_numbers.h"
#include "lib/settings/run_settings.h"
#include "reports/report_run.h"

// Where a step wants its output: the fields of its parameter record.
struct OutputChoice {
    char device = 0;                 // '1'-'3', 'F', 'S', 'E'; below '$': ask
    const char* printer_code = "";   // 6 characters
    const char* file_name = "";      // 30 characters
};

// The definition of a run: the code, and for a contact report the company
// dictionary that {...} items refer to (nullptr: braces are text).
struct ReportRequest {
    const char* code = "";           // 6 characters
    OutputChoice output;
    uint32_t allowed_bands = ~0u;    // the desk reports' fewer bands (LayoutTarget)
};

// Loads the run's definition (P5.DAT and P6.DAT, or CP5.DAT and CP6.DAT for
// company reports and the listing) and prepares its output. The run's
// kind, attended flag and dictionaries are set by the caller. True when
// the report is ready to print, with its output open and esc_flag clear.
bool load_report_definition(ReportRun& run, const ReportRequest& request);

// The end of every printing: control string 25 when the header asks for
// it, then the output closed.
void end_report_output(ReportRun& run);

// A report that no task list runs (the desk's) puts esc_flag back when it
// ends, so a stop while it printed is not taken for an interrupted step.
struct EscFlagKept {
    int16_t was = run_settings().esc_flag;
    EscFlagKept() = default;
    EscFlagKept(const EscFlagKept&) = delete;
    EscFlagKept& operator=(const EscFlagKept&) = delete;
    ~EscFlagKept() { run_settings().esc_flag = was; }
};
