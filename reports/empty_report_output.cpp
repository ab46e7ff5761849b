// The empty report of an empty selection: the step's file output opened
// and closed with no printer strings, through the report output channel,
// which refuses the system's own files and truncates what it opens anew.
#include "reports/empty_report_output.h"

#include <cstring>

#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "lib/settings/run_settings.h"

StepOutcome empty_report_file_output(StepCall& call) {
    const OutputStepParams* params = call.output;
    if (params == nullptr || params->output_device != kToFile) return StepOutcome::kDone;
    char name[sizeof params->output_file + 1];
    bool append = false;
    report_file_target(params->output_file, sizeof params->output_file, name, sizeof name, &append);
    if (append || name[0] == '\0') return StepOutcome::kDone;
    OutputSettings& out = run_settings().output;
    std::memset(&out, 0, sizeof out);
    out.destination = kToFile;
    static_assert(sizeof out.file_name == sizeof params->output_file);
    std::memcpy(out.file_name, params->output_file, sizeof out.file_name);
    if (open_report_output() == 0) close_report_output();
    return StepOutcome::kDone;
}
