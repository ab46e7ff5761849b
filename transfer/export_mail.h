// An export sent by e-mail: the routing record's presence sends the lines
// into a data file "EMS" + five digits (the user's id as extension) in the
// current directory, and once that file is whole and closed, the job
// ("F" the data file, "TEXPORT", subject, message lines, recipients,
// "ZTerminate") is appended to the user's e-mail queue under its one-byte
// lock, so a gateway never picks up a job whose file is still growing.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/export_output.h"
#include "transfer/export_records.h"

struct ExportMailJob {
    bool active = false;             // the output is the data file; the job is owed
    ExportMailRouting routing{};
    std::string data_name;           // as the "F" line names it, without the directory
    uint32_t number = 0;             // its five digits
};

// Whether the definition has its "EM" routing record; reads it into job.
bool read_mail_routing(int details_handle, const std::string& header_key, ExportMailJob& job);
// Creates the data file as the export's output, or (resumed: the number
// plus 1 that the run cut off was writing) opens that one to add to it;
// false (message 328 when there is no address book) when the export
// cannot go by e-mail.
bool open_export_mail_file(ExportMailJob& job, ExportOutput& out, uint32_t resumed);
// Appends the job to the queue; false when it was not queued (the user
// gave up waiting for the queue's lock, or the queue did not open).
bool queue_export_mail(ExportMailJob& job);
// The data file's name for process number n: "EMS%05u" and the extension.
std::string export_mail_file_name(unsigned n);
