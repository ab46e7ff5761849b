// Reading the comm file into the settings and writing back what compdesk
// owns. The block is read and written whole at offset 0; the write-back
// reads the file again first, so that fields the menu program changed
// meanwhile keep their new values.
#include "desk/comm_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/settings_loader.h"
#include "platform/console/console.h"
#include "platform/dos/plain_file.h"

namespace {

constexpr int kMessageRow = 20;
constexpr int kMessageColumn = 2;
constexpr int kMessageColour = 15;

struct CommFileState {
    int fd = -1;
    std::unique_ptr<CommBlock> as_read;    // the block the run started from
    std::unique_ptr<uint16_t[]> pending;   // the pending macro while it may play
};

CommFileState g_comm;

// Copies a fixed field up to its first zero byte, trailing blanks removed.
template <size_t N>
void take_text(char (&out)[N], const char* field, size_t width) {
    std::memset(out, 0, N);
    size_t n = strnlen(field, width < N - 1 ? width : N - 1);
    while (n > 0 && field[n - 1] == ' ') --n;
    std::memcpy(out, field, n);
}

// On row 20, and on standard error, where a run with no screen keeps it.
void show_refusal(const char* text) {
    write_text_at(kMessageRow, kMessageColumn, kMessageColour, text, 0);
    tell_on_stderr(text);
}

}  // namespace

void apply_option_words(const DeskSettings& desk, RunSettings& run) {
    run.dos_commands_allowed = desk.option_words[kOptionDosCommands] != 0;
    run.record_security = desk.option_words[kOptionRecordSecurity] != 0;
    run.formal_salutations = desk.option_words[kOptionFormal] == 1;
}

void take_comm_block(const CommBlock& b, RunSettings& run, DeskSettings& desk) {
    std::snprintf(run.task_list_name, sizeof run.task_list_name, "%-10.10s", b.task_list_key);
    // Up to its zero byte, the group letter (or the blank) included.
    std::memset(run.user_code, 0, sizeof run.user_code);
    std::memcpy(run.user_code, b.user_code, strnlen(b.user_code, sizeof run.user_code - 1));
    run.access_level = b.access_level;
    // Blank-padded on the left like every database name of the system, also
    // when the menu program ended a short name with a zero byte.
    std::snprintf(run.database_name, sizeof run.database_name, "%-10.10s",
                  std::string(b.database_name, strnlen(b.database_name, sizeof b.database_name)).c_str());
    take_text(run.printer_form, b.printer_form, sizeof b.printer_form);
    // Padded again to the 6 characters of every form code it is compared with.
    std::snprintf(run.printer_form, sizeof run.printer_form, "%-6.6s", std::string(run.printer_form).c_str());
    take_text(run.work_file_name, b.work_file_name, sizeof b.work_file_name);
    run.frame_colour = b.colours[0];
    run.prompt_colour = b.colours[1];
    run.data_colour = b.colours[2];
    run.error_colour = b.colours[3];
    run.background_colour = b.colours[4];
    run.clear_attribute = b.clear_attribute;
    desk.find_key_digit = b.find_key_digit;
    desk.modem_ready = b.modem_ready;
    std::memcpy(run.option_flags, b.option_letters, sizeof b.option_letters);
    run.option_flags[sizeof b.option_letters] = '\0';
    std::memcpy(desk.option_words, b.option_words, sizeof desk.option_words);
    apply_option_words(desk, run);
    take_text(run.company_name, b.company_name, sizeof b.company_name);
    take_text(run.data_dir, b.data_dir, sizeof b.data_dir);
    take_text(run.activity_dir, b.activity_dir, sizeof b.activity_dir);
    take_text(run.definitions_dir, b.definitions_dir, sizeof b.definitions_dir);
    run.company_file_in_use = b.company_file;
    take_text(desk.default_country, b.default_country, sizeof b.default_country);
    take_text(desk.modem_setup[0], b.modem_setup_1, sizeof b.modem_setup_1);
    take_text(desk.modem_setup[1], b.modem_setup_2, sizeof b.modem_setup_2);
    run.multi_user = b.multi_user > 1 ? b.multi_user : 1;
    run.follow_up_rule = b.follow_up_rule;
    desk.new_numbers_unasked = b.new_numbers_unasked;
    desk.modem_port = b.modem_port;
    std::memcpy(&run.output, &b.output, sizeof run.output);
    take_text(desk.number_prefix, b.number_prefix, sizeof b.number_prefix);
    take_text(run.user_name, b.user_name, sizeof b.user_name);
    std::memset(&run.current_key_setup, 0, sizeof run.current_key_setup);
    std::memset(&run.second_key_setup, 0, sizeof run.second_key_setup);
}

int pending_macro_codes(const CommBlock& block, uint16_t* out) {
    int n = 0;
    // The whole 1024 bytes, up to the first zero word.
    while (n < static_cast<int>(kPendingMacroCodes) && block.pending_macro[n] != 0) {
        out[n] = block.pending_macro[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

void put_back_comm_fields(CommBlock& b, const RunSettings& run, const DeskSettings& desk, const uint16_t* rest) {
    std::memset(b.printer_form, 0, sizeof b.printer_form);
    std::memcpy(b.printer_form, run.printer_form, strnlen(run.printer_form, sizeof b.printer_form - 1));
    std::memcpy(b.option_words, desk.option_words, sizeof b.option_words);
    b.find_key_digit = desk.find_key_digit;
    b.modem_ready = desk.modem_ready;
    b.colours[0] = run.frame_colour;
    b.colours[1] = run.prompt_colour;
    b.colours[2] = run.data_colour;
    b.colours[3] = run.error_colour;
    b.colours[4] = run.background_colour;
    // With the background: the next start clears areas in the colour chosen.
    b.clear_attribute = run.clear_attribute;
    b.modem_port = desk.modem_port;
    b.follow_up_rule = run.follow_up_rule;
    b.new_numbers_unasked = desk.new_numbers_unasked;
    std::memcpy(&b.output, &run.output, sizeof b.output);
    std::memset(b.pending_macro, 0, sizeof b.pending_macro);
    if (rest == nullptr) return;
    for (size_t i = 0; i < kPendingMacroCodes; ++i) {
        b.pending_macro[i] = rest[i];
        if (rest[i] == 0) break;
    }
}

int read_comm_file(const char* path) {
    RunSettings& run = run_settings();
    DeskSettings& desk = desk_settings();
    bool created = false;
    std::string reason;
    g_comm.fd = dos::open_block_file(path ? path : "", &created, &reason);
    if (g_comm.fd < 0) {
        const std::string text = "comm file cannot be opened: " + reason;
        show_refusal(text.c_str());
        return kExitCommFileUnusable;
    }
    g_comm.as_read.reset(new (std::nothrow) CommBlock());
    if (!g_comm.as_read) {
        dos::close_block_file(g_comm.fd);
        g_comm.fd = -1;
        return kExitCommFileUnusable;
    }
    init_file_table();
    const long got = dos::read_block(g_comm.fd, 0, g_comm.as_read.get(), kCommBlockSize);
    // The block is the whole file: a longer one is not a comm file either.
    char beyond = 0;
    if (got != static_cast<long>(kCommBlockSize) || dos::read_block(g_comm.fd, kCommBlockSize, &beyond, 1) != 0) {
        show_refusal("comm file is not right size");
        dos::close_block_file(g_comm.fd);
        g_comm.fd = -1;
        g_comm.as_read.reset();
        return kExitCommFileUnusable;
    }
    const CommBlock& block = *g_comm.as_read;
    take_comm_block(block, run, desk);
    // The table was made before the block said whether other stations share the files.
    file_table().multi_user = run.multi_user;

    if (block.pending_macro[0] != 0) {
        g_comm.pending.reset(new (std::nothrow) uint16_t[kPendingMacroCodes + 1]());
        if (g_comm.pending) {
            pending_macro_codes(block, g_comm.pending.get());
            start_macro_playback(g_comm.pending.get());
        }
    }

    if (block.company_file == 'Y') {
        int volume = 0;
        const int16_t st = open_file(&volume, "VOLUME.SYS", kModeReadOnly);
        check_file_error("open VOLUME.SYS", 0, st);
        if (st == 0 || st == kAlreadyOpen) {
            read_key_setup(volume, kCompanyKeySetupKind, run.database_name, run.second_key_setup);
            if (st == 0) close_file(volume);
        }
    }
    return 0;
}

int write_back_comm_file() {
    // What still plays at the current level, taken before its block is freed.
    std::unique_ptr<uint16_t[]> rest;
    const MacroPlayback& playback = macro_playback();
    if (playback.playing && playback.depth > 0 && playback.stack[playback.depth] != nullptr) {
        rest.reset(new (std::nothrow) uint16_t[kPendingMacroCodes + 1]());
        if (rest) {
            const uint16_t* at = playback.stack[playback.depth];
            for (size_t i = 0; i < kPendingMacroCodes && at[i] != 0; ++i) rest[i] = at[i];
        }
    }
    cancel_macro_playback();
    g_comm.pending.reset();
    close_all_files();
    if (g_comm.fd < 0) return kExitCommFileNotWritten;

    std::unique_ptr<CommBlock> now(new (std::nothrow) CommBlock());
    if (!now) return kExitCommFileNotWritten;
    if (dos::read_block(g_comm.fd, 0, now.get(), kCommBlockSize) != static_cast<long>(kCommBlockSize)) {
        // Cut short meanwhile: the block this run started from stands in for it.
        *now = *g_comm.as_read;
    }
    put_back_comm_fields(*now, run_settings(), desk_settings(), rest.get());
    const bool written = dos::write_block(g_comm.fd, 0, now.get(), kCommBlockSize) == static_cast<long>(kCommBlockSize);
    dos::close_block_file(g_comm.fd);
    g_comm.fd = -1;
    g_comm.as_read.reset();
    clear_macro_table();
    if (!written) tell_on_stderr("the comm file could not be written back");
    return written ? 0 : kExitCommFileNotWritten;
}
