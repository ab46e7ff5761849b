// The report output channel over the run settings' output choice. Printer
// ports and files go through a platform sink; the screen is rows 4 to 20
// with a key wait per page; e-mail is a file channel that send_email opens.
#include "lib/output/report_output.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "lib/edit/line_editor.h"
#include "lib/mail/mail_queue.h"
#include "lib/messages/messages.h"
#include "lib/output/printer_translation.h"
#include "lib/records/output_records.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/devices/output_sink.h"
#include "platform/keyboard/key_codes.h"

namespace {

struct ScreenPlace {
    int row = kScreenPageTop;
    int column = kScreenPageLeft;
};

dev::OutputSink g_sink;
ScreenPlace g_place;
// Bytes held back for a report that asked for it, written in blocks.
bool g_holding = false;
std::string g_held;
constexpr size_t kHeldBlock = 16384;
// How the next open takes a file destination.
struct FileOpening {
    bool append = false;
    int64_t resume_at = -1;   // -1: not going on from a cut-off run
};
FileOpening g_next_file;

bool to_port(char destination) { return destination >= '1' && destination <= '3'; }

bool aborted() { return run_settings().output_aborted; }

void abort_output(int message) {
    RunSettings& rs = run_settings();
    rs.output_aborted = true;
    rs.report_aborted = true;
    show_message_box(message);
}

// Sends bytes to the sink. A file that takes fewer aborts with 499; a
// printer shows 43 and tries again on any key but Esc.
void send_bytes(const char* bytes, size_t count) {
    const bool printer = to_port(run_settings().output.destination);
    while (count > 0) {
        const size_t done = g_sink.write(bytes, count);
        bytes += done;
        count -= done;
        if (count == 0) return;
        if (!printer) {
            abort_output(kMsgDiskFull);
            return;
        }
        if (show_message_box(kMsgPrinterIoError) == keys::kEsc) {
            run_settings().output_aborted = true;
            run_settings().report_aborted = true;
            return;
        }
    }
}

// What the channel sends to a printer or file: held back while a report
// holds its output, else written at once.
void emit_bytes(const char* bytes, size_t count) {
    if (!g_holding) {
        send_bytes(bytes, count);
        return;
    }
    g_held.append(bytes, count);
    if (g_held.size() >= kHeldBlock) flush_report_output();
}

void clear_screen_page() {
    clear_area(kScreenPageTop, kScreenPageLeft, kScreenPageBottom, kScreenPageRight);
    g_place = ScreenPlace();
}

uint16_t end_screen_page() {
    const uint16_t key = show_message_box(kMsgPressAnyKey);
    clear_screen_page();
    return key;
}

void screen_text(const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    const int room = kScreenPageRight - g_place.column + 1;
    if (room > 0) {
        const std::string shown(text, static_cast<size_t>(std::min(length, room)));
        write_text_at(g_place.row, g_place.column, run_settings().data_colour, shown.c_str(), 0);
    }
    g_place.column += length;
}

int open_channel_file(const FileOpening& how) {
    const OutputSettings& out = run_settings().output;
    char name[sizeof out.file_name + 1];
    bool append = false;
    report_file_target(out.file_name, sizeof out.file_name, name, sizeof name, &append);
    if (name[0] == '\0' || report_file_refused(name)) {
        show_message_box(kMsgTypeFileName);
        return 1;
    }
    // Said with its reason, on the screen and on standard error: a
    // directory missing or a file that may not be written would otherwise
    // stop the step without a word.
    const auto cannot_open = [&name](int error) {
        std::string text = std::string("The file ") + name + " cannot be opened";
        if (error != 0) text += std::string(": ") + std::strerror(error);
        show_text_box_and_tell(text.c_str());
        return 1;
    };
    if (how.resume_at < 0) return g_sink.open_file(name, append || how.append) ? 0 : cannot_open(errno);
    errno = 0;
    const dev::OutputSink::Reopen reopened = g_sink.reopen_file_at(name, how.resume_at);
    if (reopened == dev::OutputSink::Reopen::kShorter) {
        const std::string text = std::string("The file ") + name + " is shorter than the run before left it: the run cannot go on";
        show_text_box_and_tell(text.c_str());
    }
    if (reopened == dev::OutputSink::Reopen::kNotOpen) return cannot_open(errno);
    return reopened == dev::OutputSink::Reopen::kOpen ? 0 : 1;
}

void send_opening_strings() {
    send_printer_string(kStringOpen1);
    send_printer_string(kStringOpen2);
    send_printer_string(kStringOpen3);
}

const char* base_name(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    return base;
}

// '?' stands for one character, '*' for any run of them.
bool matches(const char* name, const char* pattern) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        for (const char* p = name;; ++p) {
            if (matches(p, pattern + 1)) return true;
            if (*p == '\0') return false;
        }
    }
    return *name != '\0' && (*pattern == '?' || *name == *pattern) && matches(name + 1, pattern + 1);
}

// The system's own file names (upper case, '?' one character, '*' a run).
const char* const kSystemFiles[] = {
    "*.SYS", "P?.DAT", "CP?.DAT", "*P8.SRT", "UPPER.ALT", "PRINTER.DRV", "EMAIL*.LOG", "KV3.MAC",
};

}  // namespace

dev::OutputSink& report_output_sink() { return g_sink; }

MailChannel report_mail_channel() { return MailChannel{g_sink, output_line}; }

void use_dos_page_and_line_ends(OutputSettings& out) {
    std::memset(out.control_strings[kStringPageEnd], 0, kControlStringSize);
    std::memset(out.control_strings[kStringLineEnd], 0, kControlStringSize);
    out.control_strings[kStringPageEnd][0] = '\f';
    std::memcpy(out.control_strings[kStringLineEnd], "\r\n", 2);
}

void report_file_target(const char* field, int width, char* out, int out_size, bool* append) {
    std::string name(field, strnlen(field, static_cast<size_t>(width)));
    *append = false;
    for (size_t at; (at = name.find(">>")) != std::string::npos;) {
        name.erase(at, 2);
        *append = true;
    }
    const size_t first = name.find_first_not_of(' ');
    const size_t last = name.find_last_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    std::snprintf(out, static_cast<size_t>(out_size), "%s", name.c_str());
}

bool report_file_refused(const char* typed) {
    char target[64];
    bool append = false;
    report_file_target(typed, static_cast<int>(std::strlen(typed)), target, sizeof target, &append);
    std::string name = base_name(target);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* pattern : kSystemFiles)
        if (matches(name.c_str(), pattern)) return true;
    return false;
}

int open_report_output() {
    RunSettings& rs = run_settings();
    rs.output_aborted = false;
    rs.report_aborted = false;
    g_holding = false;
    g_held.clear();
    g_sink.close();
    const FileOpening how = g_next_file;
    g_next_file = FileOpening();
    const char destination = rs.output.destination;
    if (to_port(destination)) {
        if (!g_sink.open_printer(destination - '1')) {
            show_message_box(kMsgPrinterIoError);
            return 1;
        }
        send_opening_strings();
        return 0;
    }
    if (destination == kToFile) {
        if (open_channel_file(how) != 0) return 1;
        if (how.resume_at < 0) send_opening_strings();
        return 0;
    }
    if (destination == kToMail) {
        use_dos_page_and_line_ends(rs.output);
        const MailOutcome sent = send_email(report_mail_channel());
        if (sent == MailOutcome::kQueued) return 0;
        if (sent == MailOutcome::kLeft) {
            rs.report_aborted = true;
            return 1;
        }
        // No job was queued: the report goes to the screen instead.
        rs.output.destination = kToScreen;
    }
    if (rs.output.destination == kToScreen) clear_screen_page();
    return 0;
}

int open_report_output_on(int fd) {
    RunSettings& rs = run_settings();
    rs.output_aborted = false;
    rs.report_aborted = false;
    g_sink.close();
    if (fd < 0) return 1;
    g_sink.adopt(fd);
    send_opening_strings();
    return 0;
}

void output_text(const char* text) {
    if (aborted()) return;
    const char destination = run_settings().output.destination;
    if (destination == kToScreen) {
        screen_text(text);
        return;
    }
    if (!g_sink.is_open()) return;
    // Translated into a copy: the caller's text stays as it was.
    std::string bytes(text);
    for (char& c : bytes) c = static_cast<char>(translate_for_printer(static_cast<unsigned char>(c)));
    emit_bytes(bytes.data(), bytes.size());
}

void output_line(const char* text) {
    const char destination = run_settings().output.destination;
    if (destination == kToScreen || aborted() || !g_sink.is_open()) {
        output_text(text);
        send_printer_string(kStringLineEnd);
        return;
    }
    // The text and its line end go out in one write, made in a buffer kept
    // from line to line: a report writes a line for every record.
    static std::string bytes;
    bytes.assign(text);
    for (char& c : bytes) c = static_cast<char>(translate_for_printer(static_cast<unsigned char>(c)));
    const char* end = run_settings().output.control_strings[kStringLineEnd];
    if (!is_blank(end, kControlStringSize)) bytes.append(end, strnlen(end, kControlStringSize));
    emit_bytes(bytes.data(), bytes.size());
    // A line far longer than any report's is not kept for the rest of the run.
    if (bytes.capacity() > kHeldBlock) std::string().swap(bytes);
}

uint16_t send_printer_string(int n) {
    if (aborted() || n < 0 || n >= kControlStrings) return 0;
    RunSettings& rs = run_settings();
    if (rs.output.destination == kToScreen) {
        if (n == kStringPageEnd || g_place.row > kScreenPageBottom - 1) return end_screen_page();
        if (n == kStringLineEnd) g_place = ScreenPlace{g_place.row + 1, kScreenPageLeft};
        return 0;
    }
    if (!g_sink.is_open()) return 0;
    const char* s = rs.output.control_strings[n];
    if (is_blank(s, kControlStringSize)) return 0;
    emit_bytes(s, strnlen(s, kControlStringSize));
    return 0;
}

void hold_report_output(bool hold) {
    if (!hold) flush_report_output();
    g_holding = hold;
}

int flush_report_output() {
    if (!g_held.empty() && g_sink.is_open() && !aborted()) send_bytes(g_held.data(), g_held.size());
    g_held.clear();
    return aborted() ? 1 : 0;
}

void append_report_output(bool append) { g_next_file.append = append; }

void resume_report_output_at(int64_t length) { g_next_file.resume_at = length < 0 ? -1 : length; }

int64_t report_output_length() {
    if (run_settings().output.destination != kToFile || !g_sink.is_open()) return -1;
    if (flush_report_output() != 0) return -1;
    return g_sink.file_position();
}

int close_report_output() {
    RunSettings& rs = run_settings();
    const char destination = rs.output.destination;
    if (destination == kToScreen) {
        show_message_box(kMsgReportEnd);
        return 0;
    }
    if (!g_sink.is_open()) return rs.output_aborted ? 1 : 0;
    if (destination != kToMail) {
        send_printer_string(kStringPageEnd);
        send_printer_string(kStringOpen1);
    }
    hold_report_output(false);
    const bool printer = g_sink.is_printer();
    if (g_sink.close() != 0 && printer && !rs.output_aborted) {
        // The printer command failed after the last byte went out.
        rs.report_aborted = true;
        show_message_box(kMsgPrinterIoError);
        return 1;
    }
    return rs.output_aborted ? 1 : 0;
}

uint8_t get_printer_status(int port) { return dev::printer_status(port); }

int check_printer_ready() {
    const OutputSettings& out = run_settings().output;
    if (!to_port(out.destination) || out.printer_type != '1') return 0;
    for (;;) {
        const uint8_t status = get_printer_status(out.destination - '1');
        int message = 0;
        if ((status & dev::kPrinterSelected) == 0) message = kMsgNotSelected;
        else if (status & dev::kPrinterOutOfPaper) message = kMsgOutOfPaper;
        else if (status & dev::kPrinterIoError) message = kMsgPrinterIoError;
        if (message == 0) return 0;
        if (show_message_box(message) == keys::kEsc) return 27;
    }
}
