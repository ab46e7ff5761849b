// The report output channel: opened on the current output choice of the
// run settings (a printer port, a file, the screen or the e-mail queue),
// text and control strings written to it with printer translation, page
// pauses on the screen, and the printer-ready check. The aborted flags of
// the run settings tell callers that output stopped.
#pragma once

#include <cstdint>

#include "lib/mail/mail_queue.h"
#include "lib/messages/message_numbers.h"

namespace dev {
class OutputSink;
}

// Screen pages: rows 4 to 20, columns 1 to 78.
constexpr int kScreenPageTop = 4;
constexpr int kScreenPageBottom = 20;
constexpr int kScreenPageLeft = 1;
constexpr int kScreenPageRight = 78;

// 0, or 1 when the channel does not open (report_aborted is set for an
// e-mail the user left with Esc).
int open_report_output();
// Opens the file channel on a file the caller created itself (a private
// work file, made exclusively): the descriptor is the channel's from now
// on, closed by close_report_output; the opening strings go out as for a
// file. The destination should be 'F'.
int open_report_output_on(int fd);
// How the next open_report_output opens a file destination (each open
// then forgets it). Appending is a flag of the output, never text added to
// its name: append_report_output(true) adds to the file whatever its name
// says (">>" in the name appends as well). resume_report_output_at(n)
// goes on from a run that was cut off: the file's first n bytes are kept
// (the length report_output_length gave at the progress the run resumes
// from), what follows them is cut off, the output is written after them
// and the opening strings are not sent again (they are in those bytes). A
// file that holds fewer bytes than n does not open (a message says why).
void append_report_output(bool append);
void resume_report_output_at(int64_t length);
// The bytes a file destination holds, its held lines written out first:
// what resume_report_output_at takes. -1 when the output is no file, or
// has stopped.
int64_t report_output_length();

// Sends control string n; on the screen 0 ends the page and 1 the line.
// Returns the key that ended a screen page wait, else 0.
uint16_t send_printer_string(int n);
void output_text(const char* text);
void output_line(const char* text);
// 0, or 1 when not everything went out: a write failed, or the printer
// command ended with a failure once it had the last byte.
int close_report_output();

// A report's many lines: while held, what goes to a printer or a file is
// written in blocks of 16 KB, and at the latest when the output closes or
// is flushed (a failed write then shows message 499 as any write does).
// Flushing returns 1 when the output has stopped. Opening the output ends
// the holding.
void hold_report_output(bool hold);
int flush_report_output();

// The BIOS printer status byte of port 0 to 2.
uint8_t get_printer_status(int port);
// 0 when printing may go on, 27 when the user gave up.
int check_printer_ready();

// A report file name that names one of the system's own files (data and
// control files, the sort file, the mail queue, printer.drv ...): refused
// so that a report cannot overwrite them. `name` as typed, ">>" allowed.
bool report_file_refused(const char* name);
// The name of a report file as opened: ">>" removed, blanks trimmed; and
// whether it appends.
void report_file_target(const char* field, int width, char* out, int out_size, bool* append);

struct OutputSettings;
// Control string 0 becomes a form feed and 1 CR LF: the screen, e-mail and
// the queue file end pages and lines the DOS way.
void use_dos_page_and_line_ends(OutputSettings& out);

// The channel's sink, and the channel as the e-mail queue writes its entry
// through it and then leaves the message file in it.
dev::OutputSink& report_output_sink();
MailChannel report_mail_channel();
