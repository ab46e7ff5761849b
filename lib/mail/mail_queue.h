// The e-mail queue: a job per message appended to "EMAIL%3.3s.LOG" (one
// MailQueueEntry: the F, S, four M, the D lines of every person after
// group expansion, and "ZTerminate"), under a one-byte region lock in
// multi-user mode, with the report text going to a new message file
// "e%03dm%s.txt" that becomes the report channel.
#pragma once

#include <cstdint>
#include <string>

#include "lib/mail/mail_records.h"

constexpr int kMsgQueueBusy = 80;
constexpr int kMsgNoAddressBook = 328;
constexpr int kMsgNoRecipients = 329;
constexpr int kMsgNotInAddressBook = 330;

// Asks for the header, queues the job and opens the message file as the
// report channel. 1 when queued (the channel is open) or when the user
// left with Esc (report_aborted set, no channel); 0 when nothing was
// queued and the destination is now the screen.
int send_email();

// Writes the "D" line or lines of one recipient id through the report
// channel; a group expands each group inside it once.
void expand_mail_address(const char* id, int email_handle);

// Steps after the header is accepted: appends the entry for `header` to
// the queue (locked in multi-user mode) and leaves the new message file
// as the report channel. 1 when queued, 0 when the user gave up waiting
// for the lock or a file does not open (destination now the screen).
int queue_mail_message(const MailHeaderRecord& header, int email_handle);

// The user's queue file and the message file with number n.
std::string mail_queue_name();
std::string mail_message_name(int number);

// The header editor send_email uses (the "EMAIL " form by default); it
// edits the header in place and returns its ending key. Tests put theirs.
using MailHeaderEditor = uint16_t (*)(MailHeaderRecord& header);
void set_mail_header_editor(MailHeaderEditor editor);
// The default editor: the "EMAIL " form of CONTROL.SYS.
uint16_t edit_mail_header_form(MailHeaderRecord& header);
