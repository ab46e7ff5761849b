// run_dos_command in its two forms, run_dos_program and stop_record_manager.
// The screen is saved whole and the terminal given to the command through
// the console; the open files are noted, closed, and put back into their
// old slots with open_file_in_slot. A command that could not be started is
// written to standard error while the terminal is the command's, and on
// row 23 after.
#include "lib/dos/run_dos_command.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dos/dos_messages.h"
#include "lib/dos/swap_runner.h"
#include "lib/edit/line_editor.h"
#include "lib/files/closed_file.h"
#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_area.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/commands/command_runner.h"
#include "platform/commands/dos_command_line.h"
#include "platform/commands/internal_commands.h"
#include "platform/commands/process_spawn.h"
#include "platform/console/console.h"
#include "platform/dos/environment.h"
#include "platform/dos/file_system.h"
#include "platform/keyboard/key_codes.h"
#include "platform/video/text_screen.h"

namespace {

constexpr int kPromptRow = 22;
constexpr int kPromptColumn = 26;
constexpr int kNoteRow = 23;
constexpr uint8_t kWhiteOnBlack = 0x07;
constexpr const char* kLoaderCommand = "btrieve >NUL";

struct InternalPrefix {
    const char* text;
    size_t length;
};

// The commands that run without the swap: compared over their length.
constexpr InternalPrefix kInternalPrefixes[] = {
    {"DIR ", 4}, {"DEL ", 4}, {"REN ", 4}, {"TIME", 4}, {"TYPE", 4},
    {"DATE", 4}, {"ERASE", 5}, {"XCOPY", 5}, {"COPY ", 5},
};

struct Variant {
    int command_chars;
    bool compdesk;
    bool stop;
};

struct OpenFiles {
    ClosedFile files[kLastHandle - kFirstHandle + 1];
    int count = 0;
};

// A program run at a path already checked, with its own argument words.
struct DirectProgram {
    const char* path;
    const std::vector<std::string>* arguments;
};

// Step 4: the prompt; false when the user left with End, Esc or F10.
bool ask_for_command(char* out, size_t out_size) {
    const RunSettings& rs = run_settings();
    for (;;) {
        clear_area(kPromptRow, 1, kPromptRow + 1, 78);
        show_dos_message(kMsgDosCommandPrompt, false, kPromptRow, 1, rs.prompt_colour);
        char field[kTypedCommandChars + 1];
        std::memset(field, ' ', kTypedCommandChars);
        field[kTypedCommandChars] = '\0';
        const uint16_t key = edit_field(field, kPromptRow, kPromptColumn, kTypedCommandChars, 'a', nullptr, 1);
        if (key == keys::kEnd || key == keys::kEsc || key == keys::kF10) return false;
        if (!is_blank(field, kTypedCommandChars)) {
            std::snprintf(out, out_size, "%s", field);
            return true;
        }
    }
}

// Step 5: each open slot's path, mode and named lock noted, then closed.
// A file that will not close stays open in its slot and is not reopened.
void close_open_files(OpenFiles* list) {
    list->count = 0;
    for (int h = kFirstHandle; h <= kLastHandle; ++h)
        if (close_noting(h, &list->files[list->count])) ++list->count;
}

// Step 9: rising slot order; a file that cannot be reopened leaves its
// slot empty and the others still go back to their own. A record a screen
// held by name is held again (unless another station took it meanwhile).
void reopen_files(const OpenFiles& list) {
    for (int i = 0; i < list.count; ++i) reopen_closed_file(list.files[i]);
}

// Step 6, and the terminal handed over on an empty screen. (There is no
// border colour on a terminal.)
void hand_screen_to_command() {
    scroll_up(0, 0, kScreenRows - 1, kScreenColumns - 1, 0, kWhiteOnBlack);
    set_cursor(0, 0, 0);
    console_refresh(true);
    console_suspend();
    dos::clear_terminal();
}

void take_screen_back() { console_resume(); }

// The directory of a swapped command: a drive and the rest, or the whole.
void enter_directory(const char* directory) {
    if (directory == nullptr || *directory == '\0') return;
    if (!dos::change_directory(directory))
        std::fprintf(stderr, "cannot change to directory %s\n", directory);
}

// Step 7 for a swapped command; the start failure's text, or empty.
std::string run_swapped_command(const char* command, const char* directory, const Variant& v) {
    set_swap_ems_flag(dos::environment_has("KV3EMS"));
    set_swap_resident_flag(dos::environment_has("TSRINT"));
    set_swap_overwrite_flag(1);
    char memory_file[16];
    std::snprintf(memory_file, sizeof memory_file, "KVEX%3.3s", run_settings().user_code);
    enter_directory(directory);
    if (v.compdesk) {
        close_all_files();
        if (v.stop) stop_record_manager();
    }
    std::string failure;
    if (run_swapped(memory_file, 0, command) != kSwapOk) failure = swap_failure_reason();
    return failure;
}

// Step 7 for a program at a known path: started as it is, never through
// the command processor, so no word of its arguments is read as a command.
std::string run_program_directly(const DirectProgram& program, const Variant& v) {
    if (v.compdesk) {
        close_all_files();
        if (v.stop) stop_record_manager();
    }
    dos::ProcessRequest request;
    request.program = program.path;
    request.argv.emplace_back(program.path);
    for (const std::string& word : *program.arguments) request.argv.push_back(word);
    const dos::RunOutcome outcome = dos::spawn_and_wait(request);
    return outcome.status == dos::kRan ? std::string() : outcome.reason;
}

// compdesk, after a swapped command: the record manager loaded again when
// it was stopped, then the file table started afresh.
void restart_file_layer(const Variant& v) {
    if (v.stop) {
        const dos::RunOutcome loaded = dos::run_command(kLoaderCommand);
        if (loaded.status != dos::kRan) std::fprintf(stderr, "DOS command did not run: %s\n", loaded.reason.c_str());
    }
    init_file_table(run_settings().multi_user);
}

void show_not_started(const std::string& reason) {
    char note[kScreenColumns + 1];
    std::snprintf(note, sizeof note, "Command did not run: %s", reason.c_str());
    write_text_at(kNoteRow, 0, run_settings().error_colour, note, 0);
}

int run(const char* given, const char* directory, const Variant& v, const DirectProgram* program = nullptr) {
    const RunSettings& rs = run_settings();
    if (!rs.dos_commands_allowed) return kDosCommandDone;
    uint16_t* saved = nullptr;
    if (save_screen_area(&saved, 0, 0, kScreenRows, kScreenColumns) != 0) {
        show_dos_message(kMsgNoMemory, true);
        return kDosCommandDone;
    }
    dos::KeptDirectory old_directory;

    char command[kDosCommandChars + 1] = {};
    const bool typed = program == nullptr && (given == nullptr || *given == '\0');
    if (typed) {
        if (!ask_for_command(command, sizeof command)) {
            restore_screen_area(saved);
            return kDosCommandDone;
        }
    } else if (program == nullptr && std::strlen(given) > static_cast<size_t>(v.command_chars)) {
        // Cut to its buffer it would be another command: it is not run.
        const std::string reason = "the command is longer than " + std::to_string(v.command_chars) + " characters";
        std::fprintf(stderr, "DOS command did not run: %s\n", reason.c_str());
        restore_screen_area(saved);
        show_not_started(reason);
        return kDosCommandNotStarted;
    } else if (program == nullptr) {
        std::snprintf(command, static_cast<size_t>(v.command_chars) + 1, "%s", given);
    }

    OpenFiles files;
    close_open_files(&files);
    hand_screen_to_command();
    trim_right(command);
    std::string failure;
    const bool internal = program == nullptr && is_internal_dos_command(command);
    if (program != nullptr) {
        failure = run_program_directly(*program, v);
    } else if (internal) {
        const dos::RunOutcome outcome = dos::run_command(command);
        if (outcome.status != dos::kRan) failure = outcome.reason;
    } else {
        failure = run_swapped_command(command, directory, v);
    }
    if (!failure.empty()) std::fprintf(stderr, "DOS command did not run: %s\n", failure.c_str());
    if (typed) std::fputs("\n", stdout);
    if (!old_directory.restore())
        std::fprintf(stderr, "cannot return to directory %s\n", old_directory.linux_path().c_str());
    if (v.compdesk && !internal) restart_file_layer(v);
    std::fflush(nullptr);
    take_screen_back();
    reopen_files(files);
    if (typed) {
        show_dos_message(kMsgReturnToProgram, false, kNoteRow, 0, rs.prompt_colour);
        get_key();
    }
    restore_screen_area(saved);
    if (failure.empty()) return kDosCommandDone;
    show_not_started(failure);
    return kDosCommandNotStarted;
}

}  // namespace

bool is_internal_dos_command(const char* command) {
    for (const InternalPrefix& p : kInternalPrefixes)
        if (strncasecmp(command, p.text, p.length) == 0) return true;
    return false;
}

int run_dos_command(const char* command, const char* directory) {
    return run(command, directory, Variant{kDosCommandChars, false, false});
}

int run_dos_command(const char* command, const char* directory, int stop_flag) {
    return run(command, directory, Variant{kCompdeskDosCommandChars, true, stop_flag != 0});
}

int run_dos_program(const char* program, const std::vector<std::string>& arguments, int stop_flag) {
    const DirectProgram direct{program, &arguments};
    return run("", "", Variant{kCompdeskDosCommandChars, true, stop_flag != 0}, &direct);
}

int16_t stop_record_manager() {
    uint16_t length = 0;
    unsigned char key[64] = {};
    return call_record_manager(recman::kStop, nullptr, nullptr, &length, key, 0);
}
