// The band interpreter: runs one band's code, assembling each printed line
// from text, fills, fields and prompts, handing finished lines on, and
// keeping the page: the HEADER band runs whenever a line is due on a full
// page or a page break is asked for, and its first operation ends the page.
#pragma once

#include "lib/messages/message_numbers.h"
#include "reports/band_code.h"

struct ReportRun;

// 0 when the band ran to its end (or the layout has no such band); 1 when
// it was stopped: Esc at message 161, the printer check or message 153,
// an operation it does not know, or a failed write. Every stop leaves the
// run's esc_flag set.
int run_band(ReportRun& run, int band);
// The HEADER band, unless one is running already (a HEADER never starts
// inside itself).
int run_header(ReportRun& run);
// The end-of-line operations of a band (message 162 at an unknown byte
// ends the count).
int count_band_lines(const BandCode& code, int band);
