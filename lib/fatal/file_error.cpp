// The fatal file-error report. The "recorded system error number" is
// errno: callers' file operations leave it set when the system refused;
// it is shown only for the statuses whose cause it tells (an I/O error, a
// full disk, access denied), the file layer's own text for the others. A
// report without a handle (an open or create that failed) names the file
// that open or create was for, and the system's reason then.
// With no terminal and no key script the report's lines go to standard
// error and no key is waited for.
#include "lib/fatal/file_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/edit/line_editor.h"
#include "lib/fatal/program_end.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/text_screen.h"

namespace {

// errno values that have a standard text.
constexpr int kLastSystemError = 133;

// A line of the report: on the screen, and on standard error when nobody
// is at the keyboard.
void report_line(int row, int column, const char* text) {
    write_text_at(row, column, run_settings().error_colour, text, 0);
    if (keyboard_unattended()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", text);
    }
}

void report_reset_failure(int16_t status) {
    char text[40];
    std::snprintf(text, sizeof text, "BTRIEVE ERROR: %d", status);
    report_line(20, 1, text);
    if (keyboard_unattended()) return;
    wait_key_with_clock(20, 1 + static_cast<int>(std::strlen(text)));
    get_key();
}

bool handled_by_caller(int16_t status) {
    return status == -1 || status == 0 || status == 4 || status == 9 || status == 84;
}

struct ListingWorkFile {
    std::string path;
    int fd = -1;
};
ListingWorkFile g_listing_file;

void remove_listing_work_file() {
    if (g_listing_file.path.empty()) return;
    if (g_listing_file.fd >= 0) dos::close_block_file(g_listing_file.fd);
    dos::remove_file(g_listing_file.path);
    g_listing_file = ListingWorkFile{};
}

void remove_work_file() {
    RunSettings& rs = run_settings();
    char name[sizeof rs.work_file_name + 1] = {};
    std::memcpy(name, rs.work_file_name, sizeof rs.work_file_name);
    if (std::strncmp(name, "KVII", 4) != 0) return;
    if (rs.work_file_handle >= 0) dos::close_block_file(rs.work_file_handle);
    rs.work_file_handle = -1;
    trim_right(name);
    dos::remove_file(name);
}

}  // namespace

void set_listing_work_file(const char* dos_path, int fd) {
    g_listing_file.path = dos_path ? dos_path : "";
    g_listing_file.fd = g_listing_file.path.empty() ? -1 : fd;
}

void install_shutdown_error_reporter() { set_shutdown_error_reporter(report_reset_failure); }

int16_t check_file_error(const char* operation, int handle, int16_t status) {
    if (handled_by_caller(status)) {
        errno = 0;
        return status;
    }
    int system_error = errno;
    const RunSettings& rs = run_settings();
    char file_name[kPathSize + 1] = "?";
    const FileControlBlock* block =
        handle >= kFirstHandle && handle <= kLastHandle ? file_block(handle) : nullptr;
    if (block != nullptr) {
        std::memcpy(file_name, block->path, sizeof file_name - 1);
        file_name[kPathSize] = 0;
        trim_right(file_name);
    } else if (last_refused_path()[0] != '\0') {
        // No handle (an open or create that failed): the file it was for,
        // and what the system said then.
        std::snprintf(file_name, sizeof file_name, "%s", last_refused_path());
        if (last_refused_system_error() != 0) system_error = last_refused_system_error();
    }

    clear_area(22, 1, 23, 78);
    char line[200];
    std::snprintf(line, sizeof line, "File Error: %d on file: %s on operation: %s", status, file_name,
                  operation ? operation : "");
    report_line(22, 1, line);
    // A stale error number would blame the wrong cause.
    if (const char* text = file_status_text(status)) {
        std::snprintf(line, sizeof line, "Status %d: %s", status, text);
        report_line(23, 1, line);
        set_cursor(0, 22, 78);
    } else if (system_error > 0 && system_error <= kLastSystemError) {
        std::snprintf(line, sizeof line, "Last I/O Error: %d %s", system_error, std::strerror(system_error));
        report_line(23, 1, line);
        set_cursor(0, 22, 78);
    }
    if (!keyboard_unattended()) {
        write_text_at(24, 2, rs.error_colour, "Press Esc or X to Exit", 0);
        for (;;) {
            int row = 0, column = 0;
            get_cursor(0, &row, &column);
            wait_key_with_clock(row, column);
            uint16_t key = get_key();
            if (key == 27 || key == 'X' || key == 'x') break;
        }
    }

    remove_work_file();
    remove_listing_work_file();
    install_shutdown_error_reporter();
    close_all_files();
    free_form_block();
    end_program(kFileErrorExitCode);
}
