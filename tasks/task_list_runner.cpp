// The task-list runners of taskrun: the chain of lists from the one named
// in the run settings, each with its start-key date, its selection, its
// restart record kept on disk while the steps run, and its step list.
#include "tasks/task_list_runner.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>


#include "lib/dictionary/field_dictionary.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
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

int open_task_file(const Side& side, const char* operation) {
    char path[kPathSize + 1];
    std::snprintf(path, sizeof path, "%s", join_path(run_settings().definitions_dir, side.task_file));
    int handle = 0;
    check_file_error(operation, 0, open_file(&handle, path, kModeNormal));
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

// A chain's state across its lists.
struct Chain {
    const Side& side;
    const StepTable& types;
    const ChainForm& form;
    int task_handle = 0;
    TaskListHeader& header;
    TaskRestart& restart;
    Dictionaries& dicts;
    char sort_path[kPathSize + 1] = {};
    char prior_task[11] = {};          // the list that ran before the current one
    bool last_selection_failed = false;

    Chain(const Side& s, const StepTable& t, const ChainForm& f, TaskListHeader& h, TaskRestart& r, Dictionaries& d)
        : side(s), types(t), form(f), header(h), restart(r), dicts(d) {}
    bool attended() const { return header.unattended != 'Y'; }
    const char* reopen_text() const { return form.reopen_text ? form.reopen_text : side.open_text; }
};

void show_prior_task(const Chain& c) {
    if (!c.form.shows_prior_task || c.prior_task[0] == '\0') return;
    const RunSettings& rs = run_settings();
    static constexpr char kLabel[] = "Prior Task: ";
    write_text_at(9, 14, rs.prompt_colour, kLabel, 0);
    char name[12];
    std::snprintf(name, sizeof name, "%10.10s", c.prior_task);
    write_text_at(9, 14 + static_cast<int>(sizeof kLabel - 1), rs.data_colour, name, 0);
}

// The restart record of a cut-off run: taken over (taskrun, unattended
// lists: read and deleted, the steps begin at its step after a new
// selection), or offered (message 225). true when the list resumes at once.
bool take_restart_record(Chain& c, const char* restart_key) {
    TaskRestart found{};
    if (read_record(c.task_handle, restart_key, &found, sizeof found) != 0) return false;
    if (c.form.asks_to_resume && c.attended()) {
        const char answer = static_cast<char>(std::toupper(show_message_box(kMsgResumeList) & 0xFF));
        if (answer == 'Y') {
            c.restart = found;   // kept in the file as read
            return true;
        }
    } else {
        c.restart = found;
    }
    check_file_error("delete", c.task_handle, delete_record(c.task_handle, restart_key));
    return false;
}

// One list of the chain: S1 to S10. Returns the kept result of its steps.
int run_one_list(Chain& c) {
    RunSettings& rs = run_settings();
    const Side& side = c.side;
    TaskListHeader& header = c.header;
    TaskRestart& restart = c.restart;
    char* sort_path = c.sort_path;
    int kept = 0;
    show_running_list(header);
    show_prior_task(c);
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

    const int ask = c.form.asks && c.attended() ? 1 : 0;
    if (!take_restart_record(c, restart_key)) {
        rs.esc_flag = 0;
        resolve_start_key_date(header);
        if (rs.esc_flag) return 0;

        const int selected = side.company
            ? select_companies(c.task_handle, header, sort_path, *c.dicts.companies, ask)
            : select_contacts(c.task_handle, header, sort_path, *c.dicts.contacts, c.dicts.companies.get(), ask);
        c.last_selection_failed = selected != 0;
        if (selected != 0) return 0;

        // The restart record is on disk before any step runs.
        check_file_error("write", c.task_handle, write_record(c.task_handle, restart_key, &restart));
        check_file_error("close output", c.task_handle, close_file(c.task_handle));
        c.task_handle = open_task_file(side, c.reopen_text());
    }

    clear_area(22, 1, 23, 78);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[side.step_list_buffer]());
    if (!buffer) {
        show_message_box(kMsgNoMemory);
        return kStopList;
    }
    const TaskFileKey steps_key = task_record_key(header.name, kTaskStepsKind);
    if (read_record(c.task_handle, steps_key.text, buffer.get(), static_cast<uint16_t>(side.step_list_buffer)) != 0) {
        show_message_box(kMsgStepsMissing);
    } else {
        TaskStepList steps{};
        std::memcpy(&steps, buffer.get(), sizeof steps);
        TaskRunContext ctx;
        ctx.task_handle = c.task_handle;
        ctx.sort_path = sort_path;
        ctx.restart_key = restart_key;
        ctx.restart = &restart;
        ctx.steps = &steps;
        ctx.contacts = c.dicts.contacts.get();
        ctx.companies = c.dicts.companies.get();
        ctx.header = &header;
        ctx.types = c.types;
        ctx.ask = ask;
        ctx.desk_range = c.form.desk_range;
        kept = side.company ? run_company_task_steps(ctx) : run_contact_task_steps(ctx);
    }
    clear_area(4, 1, 20, 78);
    if (!(c.form.keeps_state_on_run_again && kept == kResumeLater))
        check_file_error("delete", c.task_handle, delete_record(c.task_handle, restart_key));
    return kept;
}

// The sort file at the end of a chain: deleted, or with the desk's form
// kept after R, and kept when the user of an attended run says so.
void end_sort_file(Chain& c, int kept) {
    if (c.sort_path[0] == '\0') return;
    if (c.form.keeps_state_on_run_again && kept == kResumeLater) return;
    bool keep = false;
    if (c.form.asks_to_keep_sort_file && !c.last_selection_failed) {
        if (key_available()) get_key();
        keep = c.attended() && std::toupper(show_message_box(kMsgKeepSelectionAtEnd) & 0xFF) == 'Y';
    }
    if (!keep) delete_sort_file(c.sort_path);
}

ChainEnd run_chain(const Side& side, const StepTable& types, const ChainForm& form) {
    std::unique_ptr<TaskListHeader> header(new (std::nothrow) TaskListHeader());
    std::unique_ptr<TaskRestart> restart(new (std::nothrow) TaskRestart());
    if (!header || !restart) {
        show_message_box(kMsgNoMemory);
        return ChainEnd::kRan;
    }
    refresh_date_time();
    Dictionaries dicts;
    Chain c(side, types, form, *header, *restart, dicts);
    c.task_handle = open_task_file(side, form.open_text ? form.open_text : side.open_text);
    if (read_header(c.task_handle, run_settings().task_list_name, *header) != 0) {
        close_file(c.task_handle);
        return ChainEnd::kListNotFound;
    }
    if (!load_dictionaries(side, dicts)) {
        show_message_box(kMsgNoMemory);
        close_file(c.task_handle);
        return ChainEnd::kRan;
    }
    int kept = 0;
    for (;;) {
        if (side.company) load_key_setup("35");
        kept = run_one_list(c);
        if (kept != 0) break;
        char next[11];
        std::memcpy(next, header->next_list, 10);
        next[10] = '\0';
        std::memcpy(c.prior_task, header->name, 10);
        if (read_header(c.task_handle, next, *header) != 0) break;
        delete_sort_file(c.sort_path);
    }
    end_sort_file(c, kept);
    close_file(c.task_handle);
    return ChainEnd::kRan;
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

ChainEnd run_contact_task_list(const StepTable& types) { return run_chain(kContactSide, types, ChainForm{}); }

ChainEnd run_company_task_list(const StepTable& types, const ChainForm& form) {
    return run_chain(kCompanySide, types, form);
}
