// A small program the end-to-end tests drive: it draws a framed screen,
// then reports keys, edits a line or raises a fatal file error, so the
// screen, keyboard, editor and report can be checked as a user meets them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/fatal/program_end.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/console/console.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"

namespace {

// Stays null when PROBE_LOG is unset or the file can't be opened; log_line then drops its lines.
FILE* g_log = nullptr;

void log_line(const std::string& line) {
    if (!g_log) return;
    std::fprintf(g_log, "%s\n", line.c_str());
    // Flushed line by line, so a test can follow the log while the program still waits for keys.
    std::fflush(g_log);
}

void on_break() { log_line("break"); }

// The colours go into the shared run settings first, because clear_screen and draw_window are
// given none as arguments.
void draw_frame() {
    RunSettings& rs = run_settings();
    rs.frame_colour = 11;
    rs.prompt_colour = 14;
    rs.data_colour = 15;
    rs.background_colour = 1;
    rs.clear_attribute = 16;
    clear_screen();
    draw_window(2, 1, 20, 74, "Probe");
    write_text_at(3, 6, rs.prompt_colour, "Accents: \x82\x8a\x85 shades: \xb0\xb1\xb2 double: \xcd\xba\xc9\xbb", 0);
}

int keys_mode() {
    // Installed before "ready" is logged, so a test that waits for that line can send a break at
    // once.
    set_break_handler(on_break);
    log_line("ready");
    for (;;) {
        write_text_at(12, 6, run_settings().prompt_colour, "Press keys, q ends", 0);
        wait_key_with_clock(12, 25);
        uint16_t key = get_key();
        char text[64];
        std::snprintf(text, sizeof text, "%04X %s", key, key_name(key).c_str());
        log_line(text);
        // Blanks out the previous key's text first; a shorter text would otherwise leave the old
        // tail on screen.
        write_text_at(14, 6, run_settings().data_colour, "                              ", 0);
        write_text_at(14, 6, run_settings().data_colour, text, 0);
        if (key == 'q') return 0;
    }
}

// Arguments after "edit" are TYPE WIDTH LENGTH, then optionally TEXT, ALLOWED and ECHO. Fewer than
// three give exit code 2.
int edit_mode(int argc, char** argv) {
    if (argc < 5) return 2;
    char type = argv[2][0];
    int width = std::atoi(argv[3]);
    int length = std::atoi(argv[4]);
    char field[81];
    std::memset(field, ' ', sizeof field);
    // Text beyond the width is cut: with width 5, "abcdefg" starts the field as "abcde". Shorter
    // text keeps the blanks behind it, and no terminator is copied.
    if (argc > 5) std::memcpy(field, argv[5], std::min<size_t>(std::strlen(argv[5]), static_cast<size_t>(width)));
    const char* allowed = argc > 6 ? argv[6] : "";
    int echo = argc > 7 ? std::atoi(argv[7]) : 1;
    write_text_at(5, 2, run_settings().prompt_colour, "Field:", 0);
    // The editor takes length before width, the reverse of the command line.
    uint16_t key = edit_line(field, 5, 10, length, width, type, allowed, echo);
    // The precision prints exactly the field's width, since the blank-filled buffer needn't hold a
    // terminator.
    std::printf("key=%04X field=[%.*s]\n", key, width, field);
    wait_key_with_clock(5, 10);
    get_key();   // one more key, so the screen after the edit is dumped
    return 0;
}

// Arguments after "fatal" are STATUS, then optionally an errno value and a work file name, which
// is stored in the run settings and created as an empty file.
int fatal_mode(int argc, char** argv) {
    if (argc < 3) return 2;
    int status = std::atoi(argv[2]);
    if (argc > 3) errno = std::atoi(argv[3]);
    if (argc > 4) {
        std::snprintf(run_settings().work_file_name, sizeof run_settings().work_file_name, "%s", argv[4]);
        FILE* f = std::fopen(argv[4], "w");
        if (f) std::fclose(f);
    }
    int16_t back = check_file_error("read", 0, static_cast<int16_t>(status));
    // Reached only when the check returns instead of ending the program, so this output tells a
    // test that the status was passed back.
    std::printf("returned %d\n", back);
    return 0;
}

[[noreturn]] void end_process(int exit_code) { std::exit(exit_code); }

}  // namespace

int main(int argc, char** argv) {
    if (const char* log = std::getenv("PROBE_LOG")) g_log = std::fopen(log, "a");
    // Set before the console starts, so a fatal error from there on ends through std::exit, which
    // flushes the open streams.
    set_program_end(end_process);
    console_start();
    draw_frame();
    std::string mode = argc > 1 ? argv[1] : "keys";
    if (mode == "edit") return edit_mode(argc, argv);
    if (mode == "fatal") return fatal_mode(argc, argv);
    // Runs for a missing mode and also for an unknown one.
    return keys_mode();
}
