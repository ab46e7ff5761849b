// The e-mail queue: a job per message appended to "EMAIL%3.3s.LOG" (one
// MailQueueEntry: the F, S, four M, the D lines of every person after
// group expansion, and "ZTerminate"), under a one-byte region lock in
// multi-user mode, with the report text going to a new message file
// "e%03dm%s.txt" that becomes the report channel. The report channel is
// handed in; the queue tells its caller what came of it.
#pragma once

#include <cstdint>
#include <string>

#include "lib/mail/mail_records.h"

namespace dev {
class OutputSink;
}

// The report channel as the queue uses it: its sink takes the queue file
// and is then left holding the message file, and its line output (which
// translates characters 128 to 169 as for a printer and ends each line
// with the channel's line end) writes the entry.
struct MailChannel {
    dev::OutputSink& sink;
    void (*write_line)(const char* text);
};

enum class MailOutcome {
    kQueued,     // the entry is in the queue; the channel holds the message file
    kLeft,       // the user left the header form with Esc; nothing queued
    kNotQueued,  // no address book, no recipients, the lock given up, or a file that did not open
};

// Asks for the header, stores it, queues the job and leaves the message
// file in the channel. The caller sets DOS page and line ends first, and
// sends the report elsewhere when nothing was queued.
MailOutcome send_email(const MailChannel& channel);

// Writes the "D" line or lines of one recipient id to the channel; a group
// expands each group inside it once.
void expand_mail_address(const char* id, int email_handle, const MailChannel& channel);

// Steps after the header is accepted: appends the entry for `header` to
// the queue (locked in multi-user mode) and leaves the new message file in
// the channel. kNotQueued when the user gave up waiting for the lock or a
// file does not open.
MailOutcome queue_mail_message(const MailHeaderRecord& header, int email_handle, const MailChannel& channel);

// Waits for the queue file's first byte, a key answered with message 80:
// 0 held, 1 the user gave up (Esc), -1 failed.
int lock_mail_queue(int fd);
// The user's queue file and the message file with number n.
std::string mail_queue_name();
std::string mail_message_name(int number);

// The header editor send_email uses (the "EMAIL " form by default); it
// edits the header in place and returns its ending key. Tests put theirs.
using MailHeaderEditor = uint16_t (*)(MailHeaderRecord& header);
void set_mail_header_editor(MailHeaderEditor editor);
// The default editor: the "EMAIL " form of CONTROL.SYS.
uint16_t edit_mail_header_form(MailHeaderRecord& header);
