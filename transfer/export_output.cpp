// Opening, writing and closing the export's file. Only the definition's
// own name is used, under its drive's directory: no ".." part and no
// second drive, so an export never writes outside the directory its drive
// maps to.
#include "transfer/export_output.h"

#include <cctype>
#include <cstring>

#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/keyboard/key_codes.h"

namespace {

constexpr int kMsgExportVolume = 257;
constexpr int kMsgExportDrive = 258;
// DOS's longest path, drive and terminator included.
constexpr size_t kDosPathLimit = 80;

bool is_diskette(char drive) {
    const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    return d == 'A' || d == 'B';
}

// A part ".." or a drive inside the name leaves the drive's directory.
bool leaves_drive(const std::string& name) {
    if (name.find(':') != std::string::npos) return true;
    size_t from = 0;
    while (from <= name.size()) {
        size_t end = name.find_first_of("\\/", from);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(from, end - from);
        if (part.size() >= 2 && part.find_first_not_of('.') == std::string::npos) return true;
        from = end + 1;
    }
    return false;
}

bool drive_ready(char drive) {
    std::string root(1, drive);
    root += ":\\";
    return dos::is_directory(root);
}

// The diskette prompts: 0 go on, 1 Esc.
int ask_for_volume(int volume, char drive) {
    if (show_message_box(kMsgExportVolume, volume) == keys::kEsc) return 1;
    do {
        if (show_message_box(kMsgExportDrive, drive) == keys::kEsc) return 1;
    } while (!drive_ready(drive));
    return 0;
}

int fail_open(const std::string& why) {
    if (why.empty()) show_message_box(kMsgExportNotOpened);
    else show_text_box(why.c_str());
    run_settings().esc_flag = 1;
    return 1;
}

}  // namespace

bool export_file_path(const ExportDefinition& d, std::string* path, bool* append, std::string* refused) {
    std::string name(d.file_name, strnlen(d.file_name, sizeof d.file_name));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    *append = false;
    const size_t mark = name.find('>');
    if (mark != std::string::npos) {
        name.erase(mark, 1);
        *append = true;
    }
    // The drive's root is its directory: a leading separator would name
    // the machine's root when the drive has no directory of its own.
    const size_t first = name.find_first_not_of("\\/");
    name.erase(0, first == std::string::npos ? name.size() : first);
    refused->clear();
    if (!std::isalpha(static_cast<unsigned char>(d.drive)) || name.empty()) {
        *refused = "";
        return false;
    }
    if (leaves_drive(name)) {
        *refused = "The export file " + name + " leads outside drive " + std::string(1, d.drive) + ":";
        return false;
    }
    *path = std::string(1, d.drive) + ":" + name;
    if (path->size() >= kDosPathLimit) {
        *refused = "The export path is too long: " + *path;
        return false;
    }
    return true;
}

void reset_export_output(ExportOutput& out) {
    out.volume = 0;
    out.failed = false;
    out.pending.clear();
}

int open_export_output(ExportOutput& out, const ExportDefinition& d) {
    RunSettings& rs = run_settings();
    out.volume += 1;
    if (out.volume > 1) out.sink.close();
    rs.esc_flag = 1;
    out.diskette = is_diskette(d.drive);
    if (out.diskette) {
        const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(d.drive)));
        if (ask_for_volume(out.volume, drive) != 0) return 1;
    }
    rs.esc_flag = 0;
    std::string refused;
    if (!export_file_path(d, &out.path, &out.append, &refused)) return fail_open(refused);
    if (out.adds_to_file) out.append = true;
    if (!out.sink.open_file(out.path, out.append)) return fail_open("");
    return 0;
}

void adopt_export_output(ExportOutput& out, int fd, const std::string& path) {
    out.volume = 1;
    out.diskette = false;
    out.append = false;
    out.path = path;
    out.sink.adopt(fd);
}

int flush_export_output(ExportOutput& out, const ExportDefinition& d) {
    if (out.failed || !out.sink.is_open()) return 1;
    size_t done = 0;
    while (done < out.pending.size()) {
        done += out.sink.write(out.pending.data() + done, out.pending.size() - done);
        if (done == out.pending.size()) break;
        // The file on this volume is full: the rest goes to the next
        // diskette; anywhere else the export stops here, failed.
        if (!out.diskette) {
            out.failed = true;
            out.pending.clear();
            show_message_box(kMsgDiskFull);
            return 1;
        }
        if (open_export_output(out, d) != 0) {
            out.pending.clear();
            return 1;
        }
    }
    out.pending.clear();
    return 0;
}

long export_output_length(const ExportOutput& out) {
    return out.sink.is_open() ? dos::block_file_length(out.sink.fd()) : -1;
}

bool cut_export_output(ExportOutput& out, long length) {
    return out.sink.is_open() && dos::truncate_block_file(out.sink.fd(), length);
}

void close_export_output(ExportOutput& out) {
    if (out.sink.close() != 0) out.failed = true;
}
