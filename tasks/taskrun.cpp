// taskrun's start-up order, command line and end. Steps whose subsystems
// are not in this build say so on standard error; none pretends to have run.
#include "tasks/taskrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/clock/clock.h"
#include "platform/commands/command_runner.h"
#include "platform/dos/secret_file.h"
#include "tasks/database_hold.h"
#include "tasks/login/login.h"
#include "tasks/login/login_check.h"
#include "tasks/login/password_file.h"
#include "tasks/login/task_list_prompt.h"
#include "tasks/main_frame.h"
#include "tasks/records/run_exit.h"
#include "tasks/task_list_runner.h"

namespace {

// Trailing blanks off a fixed-width field.
std::string trimmed(const char* field, size_t width) { return std::string(field_text(field, strnlen(field, width))); }

int open_control_file(const char* name, const char* operation) {
    int handle = 0;
    int16_t st = open_file(&handle, name, kModeReadOnly);
    check_file_error(operation, 0, st);
    return handle;
}

void tell_list_not_found(const std::string& name) {
    std::string shown = name;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    char text[96];
    std::snprintf(text, sizeof text, "Task list %.40s was not found", shown.c_str());
    tell_run(text);
    note_run_failure(kExitListNotFound);
}

// What the command line did not give, in order: the log-in, the database,
// the task list. Returns 0, or the exit code.
int ask_missing_start_values(const CommandWords& words, char** argv, int menu, int volume) {
    RunSettings& rs = run_settings();
    if (words.user < 0) {
        if (login_interactive(menu, volume) != 0) return kExitLogInRefused;
        // No user table: the run is user "NNN" from here on, the pick's test included.
        if (rs.user_code[0] == '\0') std::snprintf(rs.user_code, sizeof rs.user_code, "NNN ");
    } else {
        // The pick's access-list test needs the command-line user already.
        std::snprintf(rs.user_code, sizeof rs.user_code, "%-3.3s ", word_value(argv[words.user]).c_str());
    }
    if (words.database < 0) {
        if (pick_database(menu, volume) != 0) return kExitLogInRefused;
    } else if (words.task_list < 0) {
        // The task-list prompt needs the database's definitions directory.
        std::snprintf(rs.database_name, sizeof rs.database_name, "%-10.10s", word_value(argv[words.database]).c_str());
        load_database_record(volume);
    }
    if (words.task_list < 0 && prompt_task_list(words.company) != 0) return kExitLogInRefused;
    return 0;
}

}  // namespace

void load_word_processor_settings() {
    RunSettings& rs = run_settings();
    int parm = 0;
    int16_t st = open_file(&parm, "PARM.SYS", kModeReadOnly);
    check_file_error("open parm.sys", 0, st);
    // A missing record leaves every value empty.
    SystemParameters parameters{};
    if (st == 0 || st == kAlreadyOpen) {
        read_system_parameters(parm, parameters);
        if (st == 0) close_file(parm);
    }
    rs.word_processor_kind = parameters.word_processor_kind;
    std::string docs = trimmed(parameters.documents_dir, sizeof parameters.documents_dir);
    if (!docs.empty()) docs += "\\";
    std::snprintf(rs.documents_dir, sizeof rs.documents_dir, "%.*s", static_cast<int>(sizeof rs.documents_dir - 1),
                  docs.c_str());
    // "." and up to three characters, or nothing when the extension is blank.
    const std::string ext = trimmed(parameters.document_extension, sizeof parameters.document_extension);
    std::memset(rs.document_extension, 0, sizeof rs.document_extension);
    if (!ext.empty()) {
        rs.document_extension[0] = '.';
        std::memcpy(rs.document_extension + 1, ext.data(), std::min(ext.size(), sizeof rs.document_extension - 2));
    }
}

int taskrun_startup(int, char** argv, const CommandWords& words) {
    RunSettings& rs = run_settings();
    rs.user_code[0] = '\0';
    rs.multi_user = words.multi_user >= 0 ? 2 : 1;
    init_file_table(rs.multi_user);
    draw_main_frame("Task Manager");
    const int menu = open_control_file("MENU.SYS", "open MENU.SYS");
    const int volume = open_control_file("VOLUME.SYS", "open VOLUME.SYS");
    if (int rc = ask_missing_start_values(words, argv, menu, volume)) return rc;
    take_command_line_values(words, argv);
    if (words.user < 0 && rs.user_code[0] == '\0') std::snprintf(rs.user_code, sizeof rs.user_code, "NNN ");
    if (words.user >= 0 && words.password < 0 && !take_password_file()) return kExitSettingsRefused;
    const int refused = check_user_and_load_settings(rs.user_code, menu, volume, words.user >= 0);
    // The password has done its work.
    dos::wipe_secret(rs.password, sizeof rs.password);
    if (refused != 0) {
        // Which of them is not said: a refused log-in tells no one whether the user exists.
        tell_unattended("The log-in was refused: the user and password, the database or its access list");
        return kExitSettingsRefused;
    }
    // Single-user mode is this station alone: held before anything is changed.
    std::string why;
    if (hold_database_for_run(&why) != DatabaseHold::kHeld) {
        tell_run(why.c_str());
        return kExitDatabaseInUse;
    }
    // A name longer than a task list's names names none of them.
    if (words.task_list >= 0 && word_value(argv[words.task_list]).size() > sizeof rs.task_list_name - 1) {
        tell_list_not_found(word_value(argv[words.task_list]));
        return kExitListNotFound;
    }
    load_word_processor_settings();
    return 0;
}

int taskrun_main(int argc, char** argv, const TaskrunStepTables& tables, const ProgramStart& start) {
    RunSettings& rs = run_settings();
    if (!start_program(start)) return kExitNoFormBlock;
    CommandWords words = scan_command_line(argc, argv);
    // Read once, the password leaves the process list.
    take_password_word(words, argv);
    wipe_password_words(argc, argv);
    if (int rc = taskrun_startup(argc, argv, words)) {
        close_all_files();
        free_form_block();
        return rc;
    }
    refresh_date_time();
    const ChainForm form{.ends_with_chain = true};
    const ChainEnd end = words.company ? run_company_task_list(rs.task_list_name, tables.companies, form)
                                       : run_contact_task_list(rs.task_list_name, tables.contacts, form);
    if (end == ChainEnd::kListNotFound) tell_list_not_found(rs.task_list_name);
    free_form_block();
    close_all_files();
    dos::run_command("CLS");
    return run_exit_code();
}
