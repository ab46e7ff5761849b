// The task-list runners of taskrun: the chain of lists from the one named
// in the run settings, each with its start-key date, its selection, its
// restart record kept on disk while the steps run, and its step list.
#include "tasks/task_list_runner.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>


#include "lib/dictionary/field_dictionary.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/clock/clock.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/step_dispatcher.h"

namespace {

const char* const kStartTestNames[] = {"PM", "NE", "LT", "GT", "LE", "GE", "EQ", "NF", "SF"};

struct Side {
    bool company;
    const char* task_file;
    const char* open_text;
    size_t step_list_buffer;
    size_t marker_offset;       // where the "no sort file" marker 254 stands
};

// Contact lists carry the marker in the start key's key number, company
// lists in the second byte of its value.
constexpr size_t kContactMarkerAt = offsetof(TaskListHeader, start_key) + offsetof(StartKey, key_number);
constexpr size_t kCompanyMarkerAt = offsetof(TaskListHeader, start_key) + offsetof(StartKey, start_value) + 1;
static_assert(kContactMarkerAt == 94 && kCompanyMarkerAt == 96);

const Side kContactSide{false, "P7.DAT", "open p7.dat", kContactStepListBuffer, kContactMarkerAt};
const Side kCompanySide{true, "CP7.DAT", "open CP7.dat", kCompanyStepListBuffer, kCompanyMarkerAt};

void show_running_list(const TaskListHeader& header) {
    const RunSettings& rs = run_settings();
    clear_area(4, 1, 20, 78);
    const int length = show_message_at(8, 10, rs.prompt_colour, kMsgRunningTaskList);
    char text[48];
    std::snprintf(text, sizeof text, " %-10.10s %-30.30s", header.name, header.description);
    write_text_at(8, 10 + length, rs.data_colour, text, 0);
}

int open_task_file(const Side& side) {
    char path[kPathSize + 1];
    std::snprintf(path, sizeof path, "%s", join_path(run_settings().definitions_dir, side.task_file));
    int handle = 0;
    check_file_error(side.open_text, 0, open_file(&handle, path, kModeNormal));
    return handle;
}

// The header of a list, by its name; 0 when read.
int16_t read_header(int task_handle, const char* name, TaskListHeader& header) {
    const TaskFileKey key = task_header_key(name);
    if (std::strspn(key.text, " ") == 10) return recman::kKeyNotFound;
    return read_record(task_handle, key.text, &header, sizeof header);
}

struct Dictionaries {
    std::unique_ptr<FieldDictionary> contacts;
    std::unique_ptr<FieldDictionary> companies;
};

bool load_dictionaries(const Side& side, Dictionaries& d) {
    const bool with_companies = side.company || run_settings().company_file_in_use == 'Y';
    if (!side.company) {
        d.contacts.reset(new (std::nothrow) FieldDictionary());
        if (!d.contacts) return false;
        load_field_dictionary(*d.contacts, "DDB.SYS", check_file_error);
    }
    if (with_companies) {
        d.companies.reset(new (std::nothrow) FieldDictionary());
        if (!d.companies) return false;
        load_company_dictionary(*d.companies, check_file_error);
    }
    return true;
}

// One list of the chain: S1 to S10. Returns the kept result of its steps.
int run_one_list(const Side& side, const StepTable& types, int& task_handle, TaskListHeader& header,
                 TaskRestart& restart, Dictionaries& dicts, char* sort_path) {
    RunSettings& rs = run_settings();
    int kept = 0;
    show_running_list(header);
    const auto* raw = reinterpret_cast<const unsigned char*>(&header);
    const bool no_sort_file = header.selection_kind == 'A' && raw[side.marker_offset] == kNoSortFileMarker;
    sort_path[0] = '\0';
    if (!no_sort_file) build_sort_file_path(sort_path);

    std::memset(&restart, 0, sizeof restart);
    restart.length = kRestartSize;
    const TaskFileKey restart_key_text = task_record_key(header.name, kTaskRestartKind);
    const char* restart_key = restart_key_text.text;
    std::memcpy(restart.name, restart_key, 12);
    std::memcpy(restart.step, "01", 2);

    TaskRestart found{};
    if (read_record(task_handle, restart_key, &found, sizeof found) == 0) {
        restart = found;
        check_file_error("delete", task_handle, delete_record(task_handle, restart_key));
    }

    rs.esc_flag = 0;
    resolve_start_key_date(header);
    if (rs.esc_flag) return 0;

    const int selected = side.company
        ? select_companies(task_handle, header, sort_path, *dicts.companies, 0)
        : select_contacts(task_handle, header, sort_path, *dicts.contacts, dicts.companies.get(), 0);
    if (selected != 0) return 0;

    // The restart record is on disk before any step runs.
    check_file_error("write", task_handle, write_record(task_handle, restart_key, &restart));
    check_file_error("close output", task_handle, close_file(task_handle));
    task_handle = open_task_file(side);

    clear_area(22, 1, 23, 78);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[side.step_list_buffer]());
    if (!buffer) {
        show_message_box(kMsgNoMemory);
        return kStopList;
    }
    const TaskFileKey steps_key = task_record_key(header.name, kTaskStepsKind);
    if (read_record(task_handle, steps_key.text, buffer.get(), static_cast<uint16_t>(side.step_list_buffer)) != 0) {
        show_message_box(kMsgStepsMissing);
    } else {
        TaskStepList steps{};
        std::memcpy(&steps, buffer.get(), sizeof steps);
        TaskRunContext ctx;
        ctx.task_handle = task_handle;
        ctx.sort_path = sort_path;
        ctx.restart_key = restart_key;
        ctx.restart = &restart;
        ctx.steps = &steps;
        ctx.contacts = dicts.contacts.get();
        ctx.companies = dicts.companies.get();
        ctx.header = &header;
        ctx.types = types;
        kept = side.company ? run_company_task_steps(ctx) : run_contact_task_steps(ctx);
    }
    clear_area(4, 1, 20, 78);
    check_file_error("delete", task_handle, delete_record(task_handle, restart_key));
    return kept;
}

void run_chain(const Side& side, const StepTable& types) {
    std::unique_ptr<TaskListHeader> header(new (std::nothrow) TaskListHeader());
    std::unique_ptr<TaskRestart> restart(new (std::nothrow) TaskRestart());
    if (!header || !restart) {
        show_message_box(kMsgNoMemory);
        return;
    }
    refresh_date_time();
    int task_handle = open_task_file(side);
    if (read_header(task_handle, run_settings().task_list_name, *header) != 0) {
        close_file(task_handle);
        return;
    }
    Dictionaries dicts;
    if (!load_dictionaries(side, dicts)) {
        show_message_box(kMsgNoMemory);
        close_file(task_handle);
        return;
    }
    char sort_path[kPathSize + 1] = {};
    for (;;) {
        if (side.company) load_key_setup("35");
        const int kept = run_one_list(side, types, task_handle, *header, *restart, dicts, sort_path);
        if (kept != 0) break;
        char next[11];
        std::memcpy(next, header->next_list, 10);
        next[10] = '\0';
        if (read_header(task_handle, next, *header) != 0) break;
        delete_sort_file(sort_path);
    }
    delete_sort_file(sort_path);
    close_file(task_handle);
}

}  // namespace

void load_key_setup(const char* kind) {
    RunSettings& rs = run_settings();
    int volume = 0;
    int16_t st = open_file(&volume, "VOLUME.SYS", kModeReadOnly);
    check_file_error("open volume.sys", 0, st);
    check_file_error("read VOL", volume, read_key_setup(volume, kind, rs.database_name, rs.current_key_setup));
    if (st == 0) close_file(volume);
}

void resolve_start_key_date(TaskListHeader& header) {
    const RunSettings& rs = run_settings();
    const int k = header.start_key.key_number - '0';
    if (k < 0 || k >= 10) return;
    if (rs.current_key_setup.key_types[k] != 10) return;
    // The test code is stored as a number; a digit serves the same.
    int test = header.start_key.start_test >= '0' ? header.start_key.start_test - '0' : header.start_key.start_test;
    if (test < 0 || test > 8) test = 0;
    char prompt[80];
    std::snprintf(prompt, sizeof prompt, "Select contacts if %15.15s %s", rs.current_key_setup.key_names[k],
                  kStartTestNames[test]);
    resolve_date_value(header.start_key.start_value, prompt);
}

void run_contact_task_list(const StepTable& types) { run_chain(kContactSide, types); }

void run_company_task_list(const StepTable& types) { run_chain(kCompanySide, types); }
