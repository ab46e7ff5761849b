// Queuing a report as e-mail. The message file is created exclusively
// while the queue lock is held, so two stations can never pick the same
// name and an old message file is never truncated; each group is expanded
// once per recipient, so a group that contains itself ends.
#include "lib/mail/mail_queue.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/devices/output_sink.h"
#include "platform/dos/path_mapping.h"
#include "platform/dos/private_file.h"
#include "platform/dos/region_lock.h"
#include "platform/keyboard/key_codes.h"

namespace {

// Turns a mail header into a queue entry and leaves the channel's sink ready for the report text.
// send_email loads the stored header, runs the editor on it and, after F9, stores it and calls
// queue_mail_message. That writes the entry to the queue file through the sink, then hands the
// same sink the new message file. The one address book handle serves both the stored header and
// the recipient lookups, so it stays open until queuing is done.
constexpr int kMessageNumbers = 1000;
constexpr int kLockPollMs = 50;

MailHeaderEditor g_editor = edit_mail_header_form;

std::string user_id() { return std::string(run_settings().user_code, 3); }

std::string trimmed(const char* field, size_t width) { return std::string(field_text(field, strnlen(field, width))); }

bool id_is_blank(const char* id) { return field_is_blank(id, kMailIdSize); }

void expand(const char* id, int handle, const MailChannel& channel, std::vector<std::string>& groups_seen) {
    if (id_is_blank(id)) return;
    const std::string wanted(id, kMailIdSize);
    MailAddressRecord r;
    std::memset(&r, ' ', sizeof r);
    KeyText key;
    key.add_byte(kMailAddressLetter).add_padded(std::string_view(id, strnlen(id, kMailIdSize)), kMailIdSize);
    // An id that cannot be read is reported and skipped; the other recipients are still expanded.
    const int16_t status = check_file_error("read", handle, read_stored(handle, key, &r, sizeof r));
    if (status != 0) {
        show_message_box(kMsgNotInAddressBook, trimmed(id, kMailIdSize).c_str());
        return;
    }
    // Only groups are remembered, so a person listed in two groups gets two lines. If A holds B
    // and B holds A, expanding A records A, then B, and the second A returns at once.
    if (r.is_group == 'Y') {
        for (const std::string& g : groups_seen)
            if (g == wanted) return;
        groups_seen.push_back(wanted);
        for (const auto& member : r.members) expand(member, handle, channel, groups_seen);
        return;
    }
    // The widths both pad and cut, so the line has 76 characters: the letter, then 7, 30 and 38.
    // The fields carry no terminator, hence the sized strings.
    channel.write_line(format_text("D%7.7s%30.30s%38.38s", std::string(r.id, sizeof r.id).c_str(),
                          std::string(r.name, sizeof r.name).c_str(), std::string(r.address, sizeof r.address).c_str())
                    .c_str());
}

// The first free message file from the process's start number, made new.
// It is made with the queue file's mode and group: the mail gateway that
// reads the queue must read the message too.
int create_message_file(std::string* name, int queue_fd) {
    // Process id 12345 starts at 345, runs to 999 and wraps to 0 through 344, so stations tend to
    // begin at different numbers.
    const int start = static_cast<int>(dos::process_id() % kMessageNumbers);
    for (int i = 0; i < kMessageNumbers; ++i) {
        *name = mail_message_name((start + i) % kMessageNumbers);
        const int fd = dos::create_file_like(*name, queue_fd);
        // Only -2 moves on to the next number; any other result, a failure included, ends the
        // search.
        if (fd != -2) return fd;
    }
    return -1;
}

void write_entry(const MailHeaderRecord& h, const std::string& message_name, int email_handle,
                 const MailChannel& channel) {
    channel.write_line(("F" + dos::current_directory() + "\\" + message_name).c_str());
    channel.write_line(format_text("S%60.60s", std::string(h.subject, sizeof h.subject).c_str()).c_str());
    for (int i = 0; i < kMailMessageLines; ++i)
        channel.write_line(
            format_text("M%d%30.30s", i + 1, std::string(h.message_lines[i], kMailLineSize).c_str()).c_str());
    // Blank recipient slots write nothing, so gaps in the list do no harm.
    for (const auto& id : h.recipients) expand_mail_address(id, email_handle, channel);
    channel.write_line("ZTerminate");
}

bool no_recipients(const MailHeaderRecord& h) {
    for (const auto& id : h.recipients)
        if (!id_is_blank(id)) return false;
    return true;
}

}  // namespace

MailHeaderRecord blank_mail_header() {
    MailHeaderRecord h;
    std::memset(&h, ' ', sizeof h);
    // The length and key are set after the fill, which would otherwise overwrite them with spaces.
    h.length = sizeof h;
    std::memcpy(h.key, kMailHeaderKey, sizeof h.key);
    return h;
}

int lock_mail_queue(int fd) {
    for (;;) {
        const int r = dos::try_lock_region(fd, 0, 1);
        // Only 1 is tried again; 0 and other results go straight back to the caller, which takes
        // anything but 0 as no lock.
        if (r != 1) return r;
        if (key_available()) {
            // The key is consumed first so that it does not answer the message box; only Esc in
            // the box gives up the wait.
            get_key();
            if (show_message_box(kMsgQueueBusy) == keys::kEsc) return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
}

// A null editor brings back the standard form.
void set_mail_header_editor(MailHeaderEditor editor) { g_editor = editor ? editor : edit_mail_header_form; }

std::string mail_queue_name() {
    const std::string id = user_id();
    // User ABC gets EMAILABC.LOG, while NNN gets the plain name.
    return id == "NNN" ? "EMAIL.LOG" : "EMAIL" + id + ".LOG";
}

std::string mail_message_name(int number) {
    // Number 7 for user ABC gives e007mABC.txt.
    return format_text("e%03dm%s.txt", number, trimmed(run_settings().user_code, 3).c_str());
}

void expand_mail_address(const char* id, int email_handle, const MailChannel& channel) {
    std::vector<std::string> groups_seen;
    expand(id, email_handle, channel, groups_seen);
}

MailOutcome queue_mail_message(const MailHeaderRecord& header, int email_handle, const MailChannel& channel) {
    RunSettings& rs = run_settings();
    dev::OutputSink& sink = channel.sink;
    if (!sink.open_file(mail_queue_name(), true)) return MailOutcome::kNotQueued;
    const int queue_fd = sink.fd();
    const bool locking = rs.multi_user > 1;
    if (locking && lock_mail_queue(queue_fd) != 0) {
        sink.close();
        return MailOutcome::kNotQueued;
    }
    std::string message_name;
    // The message file is made before the entry is written, so the queue never names a file that
    // could not be created.
    const int message_fd = create_message_file(&message_name, queue_fd);
    if (message_fd >= 0) {
        rs.output_aborted = false;
        write_entry(header, message_name, email_handle, channel);
    }
    // The unlock uses the sink's descriptor, so it must come before the close.
    if (locking) dos::unlock_region(queue_fd, 0, 1);
    sink.close();
    if (message_fd < 0) return MailOutcome::kNotQueued;
    // From here the sink writes to the message file, and the caller's next output becomes the
    // message body.
    sink.adopt(message_fd);
    return MailOutcome::kQueued;
}

MailOutcome send_email(const MailChannel& channel) {
    int handle = 0;
    const int16_t opened = open_file(&handle, "EMAIL.SYS", kModeNormal);
    if (opened != 0 && opened != kAlreadyOpen) {
        show_message_box(kMsgNoAddressBook);
        return MailOutcome::kNotQueued;
    }
    MailHeaderRecord header = blank_mail_header();
    check_file_error("read", handle, read_stored(handle, KeyText(kMailHeaderKey), &header, sizeof header));
    // The record read may have replaced the length and key, so both are set again before the
    // header is edited and stored.
    header.length = sizeof header;
    std::memcpy(header.key, kMailHeaderKey, sizeof header.key);
    MailOutcome result = MailOutcome::kLeft;
    const uint16_t key = g_editor(header);
    if (key != keys::kF9) {
        result = MailOutcome::kLeft;
    } else if (no_recipients(header)) {
        show_message_box(kMsgNoRecipients);
        result = MailOutcome::kNotQueued;
    } else {
        // The header is stored only after F9 with at least one recipient, so leaving the form
        // keeps the earlier one.
        check_file_error("write", handle, write_stored(handle, KeyText(kMailHeaderKey), &header, sizeof header));
        result = queue_mail_message(header, handle, channel);
    }
    // A handle that was already open belongs to someone else and stays open.
    if (opened == 0) close_file(handle);
    return result;
}
