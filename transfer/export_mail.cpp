// The e-mail data file made exclusively (never reusing a name another
// export holds) and the queue entry written after it, through the shared
// library's address expansion and the queue's region lock.
#include "transfer/export_mail.h"

#include <cstdio>
#include <cstring>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/mail/mail_queue.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/devices/output_sink.h"
#include "platform/dos/file_system.h"
#include "platform/dos/path_mapping.h"
#include "platform/dos/private_file.h"
#include "platform/dos/region_lock.h"

namespace {

// Sends an export by mail in two steps around the writing of its data. open_export_mail_file
// checks the address book and the queue, then gives the export a data file and marks the job
// active. After that file is closed, queue_export_mail appends the entry that names it, using the
// routing read_mail_routing stored in the job. g_queue is set only while an entry is being
// written, because write_queue_line also serves as a plain callback and has no argument for its
// target.
constexpr unsigned kFileNumbers = 100000;

// The queue file the entry goes to while it is written.
dev::OutputSink* g_queue = nullptr;

void write_queue_line(const char* text) {
    // Outside write_entry there is no target and the line is dropped without notice.
    if (g_queue == nullptr) return;
    g_queue->write(text, std::strlen(text));
    g_queue->write("\r\n", 2);
}

std::string user_id() { return std::string(run_settings().user_code, 3); }

// Opens EMAIL.SYS read-only; 0 when it is not there.
int open_address_book(bool* opened_here) {
    int handle = 0;
    const int16_t st = open_file(&handle, "EMAIL.SYS", kModeReadOnly);
    *opened_here = st == 0;
    // A book already open elsewhere yields its handle with opened_here false; the caller must then
    // leave it open, since closing it would take it from its other user.
    return st == 0 || st == kAlreadyOpen ? handle : 0;
}

// Record fields may fill their whole width without a zero byte; the copy supplies the terminator
// that "%60.60s" and its like need.
std::string text_of(const char* field, size_t width) { return std::string(field, width); }

void write_entry(const ExportMailJob& job, int email_handle, dev::OutputSink& queue) {
    const ExportMailRouting& r = job.routing;
    std::string dir = dos::current_directory();
    // A drive's root already ends in a separator, so "C:\" stays as it is while "C:\DATA" gains
    // one before the file name.
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    g_queue = &queue;
    write_queue_line(("F" + dir + job.data_name).c_str());
    write_queue_line("TEXPORT");
    write_queue_line(format_text("S%60.60s", text_of(r.subject, sizeof r.subject).c_str()).c_str());
    for (int i = 0; i < kExportMessageLines; ++i)
        write_queue_line(
            format_text("M%d%30.30s", i + 1, text_of(r.message_lines[i], kExportMessageLineSize).c_str()).c_str());
    const MailChannel channel{queue, write_queue_line};
    for (const auto& id : r.recipients) {
        // The stored ids have no room for a terminator, so each is copied into a zeroed buffer one
        // byte longer.
        char terminated[kExportRecipientIdSize + 1] = {};
        std::memcpy(terminated, id, kExportRecipientIdSize);
        expand_mail_address(terminated, email_handle, channel);
    }
    write_queue_line("ZTerminate");
    // The sink belongs to the caller, which closes it next, so no pointer to it may remain.
    g_queue = nullptr;
}

}  // namespace

std::string export_mail_file_name(unsigned n) {
    char name[16];
    // Numbers wrap to five digits: 123456 gives "EMS23456".
    std::snprintf(name, sizeof name, "EMS%05u", n % kFileNumbers);
    std::string out = name;
    std::string id = user_id();
    while (!id.empty() && (id.back() == ' ' || id.back() == '\0')) id.pop_back();
    // A blank id or "NNN" gives a name without an extension.
    if (id != "NNN" && !id.empty()) out += "." + id;
    return out;
}

bool read_mail_routing(int details, const std::string& header_key, ExportMailJob& job) {
    // Blanks first, so routing text is blank and not stray bytes if the read fails. The length and
    // key are set afterwards because this fill covers them too.
    std::memset(&job.routing, ' ', sizeof job.routing);
    job.routing.length = sizeof job.routing;
    const std::string key = export_detail_key(header_key, kExportRoutingSuffix);
    std::memcpy(job.routing.key, key.data(), sizeof job.routing.key);
    const int16_t st = check_file_error("read", details, read_stored(details, KeyText(key), &job.routing,
                                                                     sizeof job.routing));
    return st == 0;
}

bool open_export_mail_file(ExportMailJob& job, ExportOutput& out, uint32_t resumed) {
    bool opened_here = false;
    // Opened only to learn that it exists, so that a missing book is reported before any data is
    // exported; queue_export_mail opens it again.
    const int book = open_address_book(&opened_here);
    if (book == 0) {
        show_message_box(kMsgNoAddressBook);
        return false;
    }
    if (opened_here) close_file(book);
    // The data file takes the queue file's mode and group: the gateway reads both.
    dev::OutputSink queue;
    if (!queue.open_file(mail_queue_name(), true)) {
        show_message_box(kMsgExportNotOpened);
        return false;
    }
    // The number arrives one higher so that 0 can mean a fresh export: 1 resumes "EMS00000".
    if (resumed != 0 && dos::path_exists(export_mail_file_name(resumed - 1))) {
        job.number = resumed - 1;
        job.data_name = export_mail_file_name(job.number);
        job.active = true;
        out.volume = 1;
        out.adds_to_file = true;
        out.path = job.data_name;
        if (out.sink.open_file(job.data_name, true)) return true;
        job.active = false;
    }
    // Starting at the process number keeps exports running side by side from trying the same names
    // first.
    const unsigned start = dos::process_id();
    for (unsigned i = 0; i < kFileNumbers; ++i) {
        const std::string name = export_mail_file_name(start + i);
        const int fd = dos::create_file_like(name, queue.fd());
        // This name is already taken, so the next is tried, through all 100000 numbers if need be;
        // any other failure ends the search.
        if (fd == -2) continue;
        if (fd < 0) break;
        job.data_name = name;
        job.number = (start + i) % kFileNumbers;
        job.active = true;
        // The open descriptor passes to the export's sink, which closes it later.
        adopt_export_output(out, fd, name);
        return true;
    }
    show_message_box(kMsgExportNotOpened);
    return false;
}

bool queue_export_mail(ExportMailJob& job) {
    bool opened_here = false;
    const int book = open_address_book(&opened_here);
    if (book == 0) {
        show_message_box(kMsgNoAddressBook);
        return false;
    }
    dev::OutputSink queue;
    bool queued = false;
    if (queue.open_file(mail_queue_name(), true)) {
        const bool locking = run_settings().multi_user > 1;
        // Locked only in multi-user running. The whole entry is written under the lock so that two
        // users' lines cannot mix, and a refused lock leaves the queue unchanged.
        if (!locking || lock_mail_queue(queue.fd()) == 0) {
            write_entry(job, book, queue);
            queued = true;
            if (locking) dos::unlock_region(queue.fd(), 0, 1);
        }
        queue.close();
    }
    if (opened_here) close_file(book);
    // Cleared whether or not the entry was written; the return value alone tells which.
    job.active = false;
    return queued;
}
