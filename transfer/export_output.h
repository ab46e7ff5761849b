// The one output of a running export: the file that its definition names
// on its drive (diskettes A: and B: asked for volume by volume), or the
// e-mail data file, with the lines held until a record's lines are whole
// and then written at once; a short write asks for the next diskette, and
// on any other drive ends the export as failed.
#pragma once

#include <string>

#include "platform/devices/output_sink.h"
#include "transfer/export_records.h"

constexpr int kMsgExportNotOpened = 259;

struct ExportOutput {
    dev::OutputSink sink;
    int volume = 0;                  // 0 before the first opening
    std::string path;                // the DOS path opened
    bool append = false;
    bool adds_to_file = false;       // a resumed run: appends whatever the name says
    bool diskette = false;
    bool failed = false;             // a write came up short where no volume follows
    std::string pending;             // lines not yet written
};

// The DOS path of the definition's file and whether it appends ('>'
// removed, trailing blanks cut); false, with the reason in *refused, for a
// name that would lead outside the drive's directory or does not fit.
bool export_file_path(const ExportDefinition& definition, std::string* path, bool* append, std::string* refused);

// Opens the next volume (volume counter up; from the second on the open
// file is closed). 0 when open, 1 when the export must end (Esc at a
// diskette prompt, a refused name or a file that did not open: message
// 259 or the reason shown, esc_flag set).
int open_export_output(ExportOutput& out, const ExportDefinition& definition);
// Resets the volume counter before an export opens its output.
void reset_export_output(ExportOutput& out);
// Makes the output the e-mail data file already created.
void adopt_export_output(ExportOutput& out, int fd, const std::string& path);

// Writes the held lines; 0, or 1 when the export must end.
int flush_export_output(ExportOutput& out, const ExportDefinition& definition);
// The length of the file on the current volume; -1 when it is not open.
long export_output_length(const ExportOutput& out);
// Cuts the file on the current volume back to `length` bytes.
bool cut_export_output(ExportOutput& out, long length);
void close_export_output(ExportOutput& out);
