// rekey's start-up, its passes over form CHNGRF and its end. The comm file
// is read once and never written.
#include "utils/rekey/rekey_program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "desk/comm_block.h"
#include "desk/comm_file.h"
#include "desk/desk_settings.h"
#include "desk/runner/compdesk.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/forms/form_layout.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/settings_records.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/keyboard/key_codes.h"
#include "tasks/database_hold.h"
#include "tasks/record_ids/record_id.h"
#include "tasks/selection/hand_pick.h"
#include "utils/rekey/contact_move.h"
#include "utils/rekey/move_journal.h"

namespace {

// Runs a whole re-key session, from the comm file to the exit code. Start-up steps return zero to
// go on or an exit code that skips the rest, and the closing calls at the end still run. One
// Session carries the handles, record buffers, search condition and result between the steps. The
// settings must be loaded first, since the later steps take the database name and directories from
// them. Moves left in journals are finished before the form takes any input, and then passes
// repeat until the user leaves.
constexpr int kOldRow = 10;
constexpr int kNewRow = 12;
constexpr int kNumberColumn = 30;
constexpr int kCompanyColumn = 41;
constexpr int kProgressRow = 18;
constexpr int kProgressColumn = 10;
constexpr char kOldHelp[] = "FL-203";
constexpr char kNewHelp[] = "FL-204";
constexpr SearchDialogStyle kConditionDialog{"CHNG01", "KVPM11", "KVPM11"};

constexpr int kMsgDataFileMissing = 264;
constexpr int kMsgActivityFileMissing = 265;
constexpr int kMsgCodeFileMissing = 267;
constexpr int kMsgRekeyOldHeld = 268;
constexpr int kMsgRekeyNewHeld = 269;
constexpr int kMsgRekeyOldMissing = 270;
constexpr int kMsgRekeyNewExists = 271;
constexpr int kMsgRekeyChanging = 549;

// The condition starts as zero bytes: its key path digit names none, so
// the dialog opens on key path 0 with an empty value.
SearchCriteria zero_condition() {
    SearchCriteria c;
    c.test = 0;
    std::fill(std::begin(c.key_and_value), std::end(c.key_and_value), '\0');
    return c;
}

// State shared by all passes. The single contact buffer serves the lookup, the pick list and the
// move alike, so it holds whatever was read last. The number fields have one byte more than a
// record number; a pass fills only the first ten, which leaves the closing zero in place.
struct Session {
    RekeyFiles files;
    int control = 0;
    int codes = 0;
    PickListLayout layout{};
    SearchCriteria condition = zero_condition();   // 35 bytes, zero at start, kept for the whole run
    std::unique_ptr<ContactRecord> contact;
    std::unique_ptr<ActivityRecord> activity;
    char old_number[kRecordIdSize + 1] = {};
    char new_number[kRecordIdSize + 1] = {};
    // Set when a move is left undone and never put back, so a later successful change in the same
    // run still ends with that code.
    int exit_code = kExitRekeyNormal;
};

void say(const char* text) {
    write_text_at(20, 0, 15, text, 0);
    tell_on_stderr(text);
}

// The comm file, read once: the run settings and the contact key set-up.
int read_rekey_comm_file(const char* path) {
    if (path == nullptr) {
        say("No comm file was named: rekey COMMFILE");
        return kExitRekeyCommFile;
    }
    // Read, never written: a missing one is not made.
    if (!dos::path_exists(path)) {
        say((std::string("comm file ") + path + " cannot be opened: it does not exist").c_str());
        return kExitRekeyCommFile;
    }
    bool created = false;
    std::string reason;
    const int fd = dos::open_block_file(path, &created, &reason);
    if (fd < 0) {
        say(("comm file cannot be opened: " + reason).c_str());
        return kExitRekeyCommFile;
    }
    auto block = std::make_unique<CommBlock>();
    const long got = dos::read_block(fd, 0, block.get(), sizeof *block);
    dos::close_block_file(fd);
    // A short block is refused before anything is taken from it, so the settings are never filled
    // from a partial read.
    if (got != static_cast<long>(sizeof *block)) {
        say("comm file is not right size");
        return kExitRekeyCommFile;
    }
    RunSettings& rs = run_settings();
    DeskSettings desk;
    // This must come before the file table is set up, because the table's multi-user mode is taken
    // from the settings filled here.
    take_comm_block(*block, rs, desk);
    rs.current_key_setup = block->contact_key_setup;
    init_file_table(rs.multi_user);
    return 0;
}

// VOLUME.SYS: the database must be there; its pick-list layout (none: the
// list shows letters only).
int read_database(Session& s) {
    RunSettings& rs = run_settings();
    int volume = 0;
    check_file_error("open volume", volume, open_file(&volume, "VOLUME.SYS", kModeReadOnly));
    auto db = std::make_unique<DatabaseRecord>();
    const KeyText key = volume_key(kDatabaseKind, rs.database_name);
    if (check_file_error("read", volume, read_record(volume, key.c_str(), db.get(), sizeof *db)) != 0) {
        char text[80];
        std::snprintf(text, sizeof text, "The Database '%s' does not exist?", rs.database_name);
        say(text);
        close_file(volume);
        return kExitRekeyNoDatabase;
    }
    // The layout sits at an offset inside the record, so the buffer reaches just to the layout's
    // end. It is copied only after a successful read; otherwise the session keeps its zeroed
    // layout.
    unsigned char record[kPickLayoutOffset + sizeof(PickListLayout)] = {};
    const KeyText layout_key = volume_key("07", rs.database_name);
    if (read_record(volume, layout_key.c_str(), record, sizeof record) == 0)
        std::memcpy(&s.layout, record + kPickLayoutOffset, sizeof s.layout);
    close_file(volume);
    return 0;
}

// Opens the files in table order and stops at the first failure with that file's own message.
// Files already opened by then are left for rekey_main to close.
int open_data_files(Session& s) {
    const RunSettings& rs = run_settings();
    struct Open {
        int* handle;
        const char* dir;
        const char* name;
        int16_t mode;
        int message;
        // Marks the second opening of P1.DAT, which has to follow the first and gives the new
        // number a separate handle.
        bool again;
    };
    const Open opens[] = {
        {&s.files.contacts, rs.data_dir, "P1.DAT", kModeNormal, kMsgDataFileMissing, false},
        {&s.files.new_contacts, rs.data_dir, "P1.DAT", kModeNormal, kMsgDataFileMissing, true},
        {&s.files.activities, rs.activity_dir, "P4.DAT", kModeNormal, kMsgActivityFileMissing, false},
        {&s.codes, rs.data_dir, "P3.DAT", kModeReadOnly, kMsgCodeFileMissing, false},
    };
    for (const Open& o : opens) {
        const char* path = join_path(o.dir, o.name);
        const int16_t st = o.again ? open_file_again(o.handle, path, o.mode) : open_file(o.handle, path, o.mode);
        // A file that is already open counts as success.
        if (st != 0 && st != kAlreadyOpen) {
            show_message_box(o.message);
            return kExitRekeyNoDataFile;
        }
    }
    s.files.data_dir = rs.data_dir;
    return 0;
}

void show_number(int row, const char* number) {
    write_text_at(row, kNumberColumn, run_settings().data_colour, number, 0);
}

// The old number normalised and looked up: its company name shown, or the
// place blanked; true when it names a contact.
bool check_old_number(Session& s) {
    // A blank number returns before the read, so neither the contact buffer nor the company name
    // on screen changes.
    if (is_blank(s.old_number, kRecordIdSize)) return false;
    normalize_record_id(s.old_number, kOldRow, kNumberColumn);
    const int16_t st = check_file_error(
        "read", s.files.contacts, read_record(s.files.contacts, s.old_number, s.contact.get(), sizeof *s.contact));
    char shown[31];
    // Both formats give exactly thirty characters, so a shorter name wipes out a longer one shown
    // before: "ACME" is followed by 26 spaces.
    if (st != 0) std::snprintf(shown, sizeof shown, "%30s", "");
    else std::snprintf(shown, sizeof shown, "%-30.30s", s.contact->address_block.company_name);
    write_text_at(kOldRow, kCompanyColumn, run_settings().data_colour, shown, 0);
    return st == 0;
}

// Tests only that something was entered. Whether the number is already taken is settled by
// check_rekey when F9 is pressed.
bool check_new_number(Session& s) {
    if (is_blank(s.new_number, kRecordIdSize)) return false;
    normalize_record_id(s.new_number, kNewRow, kNumberColumn);
    return true;
}

void report_stopped(const char* old_number, const char* new_number) {
    // With two full ten-character numbers the text comes to 142 characters, which fits with its
    // closing zero.
    char text[160];
    std::snprintf(text, sizeof text,
                  "Contact %.10s is not yet all under %.10s: a record is in use at another station. "
                  "rekey finishes the change when it is started again.",
                  old_number, new_number);
    show_text_box_and_tell(text);
}

// Checks, moves and reports one change. A refusal shows its message and returns with the exit code
// untouched; only a move that stopped or could not start changes it.
void carry_out(Session& s) {
    const RekeyOutcome check = check_rekey(s.files, s.old_number, s.new_number, *s.contact);
    switch (check) {
        case RekeyOutcome::kOldMissing: show_message_box(kMsgRekeyOldMissing, s.old_number); return;
        case RekeyOutcome::kOldHeld: show_message_box(kMsgRekeyOldHeld, s.old_number); return;
        case RekeyOutcome::kNewHeld: show_message_box(kMsgRekeyNewHeld, s.new_number); return;
        case RekeyOutcome::kNewExists: show_message_box(kMsgRekeyNewExists, s.new_number); return;
        default: break;
    }
    show_message_at(kProgressRow, kProgressColumn, run_settings().prompt_colour, kMsgRekeyChanging, s.old_number,
                    s.new_number);
    const RekeyOutcome moved = move_contact(s.files, s.old_number, s.new_number, *s.contact, *s.activity);
    // The locks go before the result is looked at, so both numbers are released whether the move
    // finished, stopped or never began.
    release_rekey_locks(s.files);
    if (moved == RekeyOutcome::kStoppedHeld) {
        report_stopped(s.old_number, s.new_number);
        s.exit_code = kExitRekeyNotFinished;
    } else if (moved == RekeyOutcome::kNoJournal) {
        show_text_box_and_tell("The change cannot start: its journal cannot be written in the data directory.");
        s.exit_code = kExitRekeyNotFinished;
    }
}

void end_pass() {
    // Clearing starts at the number column, so what the form shows to the left of it stays.
    clear_area(kOldRow, kNumberColumn, kNewRow + 1, 78);
    clear_area(kProgressRow, 0, kProgressRow + 1, 79);
}

// F7 on the old number: the condition, then the list; the picked contact
// becomes the old number.
void find_old_number(Session& s) {
    // Any result but 1 skips the list and leaves the old number as it was.
    if (search_dialog(s.control, s.condition, false, kConditionDialog) == 1)
        pick_list_by_key(s.files.contacts, reinterpret_cast<unsigned char*>(s.contact.get()), s.old_number,
                         s.condition, s.layout, false);
    // The condition dialog and the list have used the screen, so the form is loaded and drawn
    // again. The numbers are not part of it and are written back separately.
    read_dialog_form(s.control, "CHNGRF");
    draw_form();
    show_number(kOldRow, s.old_number);
    show_number(kNewRow, s.new_number);
}

// One pass: false when the user leaves the program.
bool run_pass(Session& s) {
    std::memset(s.old_number, ' ', kRecordIdSize);
    std::memset(s.new_number, ' ', kRecordIdSize);
    int field = 0;
    for (;;) {
        char* number = field == 0 ? s.old_number : s.new_number;
        const uint16_t key = edit_field(number, field == 0 ? kOldRow : kNewRow, kNumberColumn, kRecordIdSize, 'A',
                                        nullptr, 1);
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        if (key == keys::kF1) {
            show_help(field == 0 ? kOldHelp : kNewHelp);
            continue;
        }
        if (key == keys::kEsc || key == keys::kF10) return false;
        if (key == keys::kF7 && field == 0) {
            find_old_number(s);
            // The picked number goes through the same lookup as a typed one, which also shows its
            // company; the cursor moves on only if the contact is found.
            if (check_old_number(s)) field = 1;
            continue;
        }
        // Only the field just edited is checked in full; the other is merely tested for being
        // filled in. With the cursor on the new number, old_found therefore means "given", not
        // "exists", and check_rekey makes the real test.
        const bool old_found = field == 0 ? check_old_number(s) : !is_blank(s.old_number, kRecordIdSize);
        const bool new_given = field == 1 ? check_new_number(s) : !is_blank(s.new_number, kRecordIdSize);
        if (key == keys::kF9) {
            // A blank number is never a change to make; a missing old
            // number is refused whatever the new one holds.
            if (is_blank(s.old_number, kRecordIdSize)) continue;
            // With a known old number and no new one, F9 just moves to the new field. With an
            // unknown old number old_found is false, so the change goes on to carry_out and is
            // refused there.
            if (!new_given && old_found) {
                field = 1;
                continue;
            }
            normalize_record_id(s.old_number, 0, 0);
            normalize_record_id(s.new_number, 0, 0);
            carry_out(s);
            end_pass();
            // Returned after a refusal as well, so the next pass starts with both fields blank.
            return true;
        }
        // Other keys switch fields, but only from a valid entry: an old number not found, or a
        // blank new one, keeps the cursor where it is.
        if (field == 0) field = old_found ? 1 : 0;
        else if (new_given) field = 0;
    }
}

// Moves that a run cut off left in their journals; one that its station
// still holds is left to it.
void finish_pending(Session& s) {
    for (const std::string& journal : journal_paths(s.files.data_dir.c_str())) {
        char old_number[kRecordIdSize + 1], new_number[kRecordIdSize + 1];
        // The numbers come from the journal, not from the form. A finished move and one still held
        // by its station both pass without a message.
        const RekeyOutcome r = finish_pending_move(s.files, journal, *s.contact, *s.activity, old_number, new_number);
        if (r == RekeyOutcome::kStoppedHeld) {
            report_stopped(old_number, new_number);
            s.exit_code = kExitRekeyNotFinished;
        } else if (r == RekeyOutcome::kNewTaken) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Contact %.10s was not moved: %.10s is another contact now. Nothing was changed.",
                          old_number, new_number);
            show_text_box_and_tell(text);
            s.exit_code = kExitRekeyNotFinished;
        }
    }
}

}  // namespace

int rekey_main(int argc, char** argv, const ProgramStart& start) {
    if (!start_program(start)) return kExitRekeyNoMemory;
    refresh_date_time();
    Session s;
    int rc = read_rekey_comm_file(argc > 1 ? argv[1] : nullptr);
    // Allocation without exceptions yields null on failure, which is tested below and turned into
    // a message and an exit code.
    s.contact.reset(new (std::nothrow) ContactRecord());
    s.activity.reset(new (std::nothrow) ActivityRecord());
    if (rc == 0 && (!s.contact || !s.activity)) {
        show_message_box(kMsgNoMemory);
        rc = kExitRekeyNoMemory;
    }
    std::string why;
    // The hold is taken before any database file is opened, and a refusal gives its reason through
    // the string.
    if (rc == 0 && hold_database_for_run(&why) != DatabaseHold::kHeld) {
        say(why.c_str());
        rc = kExitRekeyInUse;
    }
    if (rc == 0) rc = read_database(s);
    if (rc == 0) {
        check_file_error("open control", s.control, open_file(&s.control, "CONTROL.SYS", kModeReadOnly));
        read_dialog_form(s.control, "CHNGRF");
        draw_form();
        rc = open_data_files(s);
    }
    if (rc == 0) {
        finish_pending(s);
        while (run_pass(s)) {
        }
        // From here the session decides the result, so an unfinished move, pending or new, shows
        // in the exit code.
        rc = s.exit_code;
        clear_area(4, 0, 20, 79);
    }
    // Reached after a failed start-up step too, so files opened before the failure are closed
    // here.
    close_all_and_reset();
    free_form_block();
    return rc;
}
