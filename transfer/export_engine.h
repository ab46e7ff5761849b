// The export run that the EXPORT and REMOTE steps of contact and company
// task lists share: the definition read, the output opened (or the e-mail
// data file), the header lines, the walk over the selection with the
// stamp of every written record, and the closing line. The kind of
// records (what differs between contacts and companies) is handed in.
//
// A run killed at any moment and run again writes each record once: the
// restart record notes, before a record's lines are written, where the
// file ended and how long those lines are; a resumed run cuts the file
// back to the last whole record, passes over the header lines it wrote
// already, and stamps only what is not stamped yet.
#pragma once

#include "tasks/step_type.h"
#include "tasks/steps/step_walk.h"
#include "transfer/export_run.h"

struct ExportKind {
    ListSide side;
    const char* header_file;         // P5.DAT or CP5.DAT (definitions directory)
    const char* detail_file;         // P6.DAT or CP6.DAT
    int walk_message;                // shown at row 12 while the walk runs
    size_t remote_flag_offset;       // the record's remote-changed flag
    size_t exported_date_offset;
    // The kind's own files and buffers, opened after P3.DAT; false ends the export.
    bool (*open_files)(ExportRun& run);
    void (*close_files)(ExportRun& run);
    // The lines of the record in run.record (company line, address,
    // record line, activities); `since` the date from which a REMOTE
    // writes activities, or nullptr for all.
    void (*record_lines)(ExportRun& run, const char* since);
};

StepOutcome run_export_step(StepCall& call, const ExportKind& kind, bool remote);
