// Queuing a report as e-mail. The message file is created exclusively
// while the queue lock is held, so two stations can never pick the same
// name and an old message file is never truncated; each group is expanded
// once per recipient, so a group that contains itself ends.
#include "lib/mail/mail_queue.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lib/files/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "platform/devices/output_sink.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/private_file.h"
#include "platform/dos/region_lock.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kMessageNumbers = 1000;
constexpr int kLockPollMs = 50;

MailHeaderEditor g_editor = edit_mail_header_form;

std::string user_id() { return std::string(run_settings().user_code, 3); }

std::string trimmed(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void switch_to_screen() { run_settings().output.destination = kToScreen; }

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

bool id_is_blank(const char* id) {
    for (int i = 0; i < kMailIdSize; ++i)
        if (id[i] != ' ' && id[i] != '\0') return false;
    return true;
}

void expand(const char* id, int handle, std::vector<std::string>& groups_seen) {
    if (id_is_blank(id)) return;
    const std::string wanted(id, kMailIdSize);
    MailAddressRecord r;
    std::memset(&r, ' ', sizeof r);
    KeyText key;
    key.add_byte(kMailAddressLetter).add_padded(std::string_view(id, strnlen(id, kMailIdSize)), kMailIdSize);
    const int16_t status = check_file_error("read", handle, read_stored(handle, key, &r, sizeof r));
    if (status != 0) {
        show_message_box(kMsgNotInAddressBook, trimmed(id, kMailIdSize).c_str());
        return;
    }
    if (r.is_group == 'Y') {
        for (const std::string& g : groups_seen)
            if (g == wanted) return;
        groups_seen.push_back(wanted);
        for (const auto& member : r.members) expand(member, handle, groups_seen);
        return;
    }
    output_line(formatted("D%7.7s%30.30s%38.38s", std::string(r.id, sizeof r.id).c_str(),
                          std::string(r.name, sizeof r.name).c_str(), std::string(r.address, sizeof r.address).c_str())
                    .c_str());
}

// Waits for the queue's first byte: 0 held, 1 the user gave up, -1 failed.
int lock_queue(int fd) {
    for (;;) {
        const int r = dos::try_lock_region(fd, 0, 1);
        if (r != 1) return r;
        if (key_available()) {
            get_key();
            if (show_message_box(kMsgQueueBusy) == keys::kEsc) return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
}

// The first free message file from the process's start number, made new.
int create_message_file(std::string* name) {
    const int start = static_cast<int>(dos::process_id() % kMessageNumbers);
    for (int i = 0; i < kMessageNumbers; ++i) {
        *name = mail_message_name((start + i) % kMessageNumbers);
        const int fd = dos::create_private_file(*name);
        if (fd != -2) return fd;
    }
    return -1;
}

void write_entry(const MailHeaderRecord& h, const std::string& message_name, int email_handle) {
    output_line(("F" + dos::current_directory() + "\\" + message_name).c_str());
    output_line(formatted("S%60.60s", std::string(h.subject, sizeof h.subject).c_str()).c_str());
    for (int i = 0; i < kMailMessageLines; ++i)
        output_line(
            formatted("M%d%30.30s", i + 1, std::string(h.message_lines[i], kMailLineSize).c_str()).c_str());
    for (const auto& id : h.recipients) expand_mail_address(id, email_handle);
    output_line("ZTerminate");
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
    h.length = sizeof h;
    std::memcpy(h.key, kMailHeaderKey, sizeof h.key);
    return h;
}

void set_mail_header_editor(MailHeaderEditor editor) { g_editor = editor ? editor : edit_mail_header_form; }

std::string mail_queue_name() {
    const std::string id = user_id();
    return id == "NNN" ? "EMAIL.LOG" : "EMAIL" + id + ".LOG";
}

std::string mail_message_name(int number) {
    return formatted("e%03dm%s.txt", number, trimmed(run_settings().user_code, 3).c_str());
}

void expand_mail_address(const char* id, int email_handle) {
    std::vector<std::string> groups_seen;
    expand(id, email_handle, groups_seen);
}

int queue_mail_message(const MailHeaderRecord& header, int email_handle) {
    RunSettings& rs = run_settings();
    dev::OutputSink& sink = report_output_sink();
    if (!sink.open_file(mail_queue_name(), true)) {
        switch_to_screen();
        return 0;
    }
    const int queue_fd = sink.fd();
    const bool locking = rs.multi_user > 1;
    if (locking && lock_queue(queue_fd) != 0) {
        sink.close();
        switch_to_screen();
        return 0;
    }
    std::string message_name;
    const int message_fd = create_message_file(&message_name);
    if (message_fd >= 0) {
        rs.output_aborted = false;
        write_entry(header, message_name, email_handle);
    }
    if (locking) dos::unlock_region(queue_fd, 0, 1);
    sink.close();
    if (message_fd < 0) {
        switch_to_screen();
        return 0;
    }
    sink.adopt(message_fd);
    return 1;
}

int send_email() {
    RunSettings& rs = run_settings();
    use_dos_page_and_line_ends(rs.output);
    int handle = 0;
    const int16_t opened = open_file(&handle, "EMAIL.SYS", kModeNormal);
    if (opened != 0 && opened != kAlreadyOpen) {
        show_message_box(kMsgNoAddressBook);
        switch_to_screen();
        return 0;
    }
    MailHeaderRecord header = blank_mail_header();
    check_file_error("read", handle, read_stored(handle, KeyText(kMailHeaderKey), &header, sizeof header));
    header.length = sizeof header;
    std::memcpy(header.key, kMailHeaderKey, sizeof header.key);
    int result = 1;
    const uint16_t key = g_editor(header);
    if (key != kKeyF9) {
        rs.report_aborted = true;
    } else if (no_recipients(header)) {
        show_message_box(kMsgNoRecipients);
        switch_to_screen();
        result = 0;
    } else {
        check_file_error("write", handle, write_stored(handle, KeyText(kMailHeaderKey), &header, sizeof header));
        result = queue_mail_message(header, handle);
    }
    if (opened == 0) close_file(handle);
    return result;
}
