// The task-list runners of taskrun (and, in its form, of compdesk): the
// chain of lists from the one named in the run settings, each under its
// named lock, with its start-key date, its selection, its restart record
// kept on disk while the steps run and replaced (never deleted before its
// successor is written), and its step list; a chain cut off resumes in the
// list it was cut off in, over the same sort file when that is still its.
#include "tasks/task_list_runner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_statuses.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_loader.h"
#include "platform/clock/clock.h"
#include "platform/dos/run_lock.h"
#include "tasks/records/run_exit.h"
#include "tasks/run_progress.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/selection/two_letter_tests.h"
#include "tasks/step_dispatcher.h"

namespace {

constexpr int kChainSearchLimit = 100;
// In the definitions directory: the locks of the lists and users that
// runs are running.
constexpr char kRunLockFile[] = "TASKLIST.RUN";

struct Side {
    bool company;
    const char* task_file;
    const char* open_text;
    size_t step_list_buffer;
    size_t marker_offset;       // where the "no sort file" marker 254 stands
};

const Side kContactSide{false, "P7.DAT", "open p7.dat", kContactStepListBuffer, kContactNoSortFileAt};
const Side kCompanySide{true, "CP7.DAT", "open CP7.dat", kCompanyStepListBuffer, kCompanyNoSortFileAt};

void show_running_list(const TaskListHeader& header) {
    const RunSettings& rs = run_settings();
    clear_area(4, 1, 20, 78);
    const int length = show_label_at(8, 10, rs.prompt_colour, kMsgRunningTaskList);
    char text[48];
    std::snprintf(text, sizeof text, " %-10.10s %-30.30s", header.name, header.description);
    write_text_at(8, 10 + length, rs.data_colour, text, 0);
    tell_label(kMsgRunningTaskList, text);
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
    // The current list's restart record is the one this run wrote for it
    // as the successor of the list before: nothing cut off, nothing to offer.
    bool own_successor = false;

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

struct ListRun {
    int kept = 0;   // the result of its steps: 0 go on with the chain, else stop
};

// A name (or id) without its trailing blanks and terminating zeros.
std::string trimmed_name(const char* text, size_t width = 10) { return std::string(field_text(text, strnlen(text, width))); }

// A named lock of a run, held from its taking to its end (or the
// process's): in the definitions directory's lock file, whose mode and
// group follow the task file's. It outlives the closing of the record
// manager's files around a DOS command, which a record lock would not.
class RunLock {
public:
    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock() { release(); }
    // false: another process holds the name.
    bool take(const Side& side, const std::string& name) {
        release();
        const RunSettings& rs = run_settings();
        char file[kPathSize + 1];
        std::snprintf(file, sizeof file, "%s", join_path(rs.definitions_dir, kRunLockFile));
        char like[kPathSize + 1];
        std::snprintf(like, sizeof like, "%s", join_path(rs.definitions_dir, side.task_file));
        // A lock file that cannot be made (a read-only directory) takes
        // nothing from the run: the record manager still guards its files.
        return dos::take_run_lock(file, like, name, &fd_) != dos::kRunLockBusy;
    }
    void release() {
        dos::release_run_lock(fd_);
        fd_ = -1;
    }
    void take_over(RunLock& other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The lock of a list: the task file's name and the list's.
std::string list_lock_name(const Side& side, const char* list) {
    return std::string("list ") + side.task_file + " " + task_header_key(list).text;
}

// Message 226 for a step list that is not there; one that is there but
// damaged (its length word cannot be right) is named as such.
void tell_steps_unreadable(const TaskListHeader& header, int16_t status) {
    if (status == recman::kKeyNotFound) {
        show_message_box(kMsgStepsMissing);
        return;
    }
    char text[120];
    std::snprintf(text, sizeof text, "The step list of task list %s cannot be read (status %d: %s)",
                  trimmed_name(header.name).c_str(), status,
                  file_status_text(status) ? file_status_text(status) : "a file error");
    tell_run(text);
}

void tell_list_busy(const char* name) {
    char text[80];
    std::snprintf(text, sizeof text, "Task list %s is running on another station", trimmed_name(name).c_str());
    tell_run(text);
    note_run_failure(kExitListBusy);
}

enum class Taken {
    kFresh,      // no restart record: a fresh one written
    kResumed,    // a cut-off run's record taken over
    kResumeNow,  // taken over, and the user said to resume over the old sort file at once
};

// A resumed list walks the sort file its cut-off run had, when that file
// is still the one it was (the same entries): the run then goes on over
// the same selection, as if it had never stopped.
bool sort_file_is_the_runs(const TaskRestart& restart, const char* sort_path) {
    const uint64_t kept = stored_sort_digest(restart);
    return kept != 0 && sort_path[0] != '\0' && sort_file_digest(sort_path) == kept;
}

// Whether Y at message 225 may resume over the sort file as it stands:
// a list without one, the file the cut-off run's steps walked (its digest
// kept), or, for a record of the old layout that keeps none, any file
// there is. A run cut off before its selection was whole has none: the
// list resumes at its step after a new selection.
bool old_selection_serves(const TaskRestart& restart, bool old_layout, const char* sort_path) {
    if (sort_path[0] == '\0') return true;
    if (old_layout) return sort_file_digest(sort_path) != 0;
    return sort_file_is_the_runs(restart, sort_path);
}

// The restart record of a cut-off run: taken over (it stays in the file
// until the chain replaces or deletes it), or, in the desk's attended
// lists, offered whatever it holds (message 225: any answer but Y starts
// again at step 1). A fresh record is written at once, so that the one
// the lock made is real.
Taken take_restart_record(Chain& c, const char* restart_key, const char* head) {
    TaskRestart found{};
    const int16_t st = read_record(c.task_handle, restart_key, &found, sizeof found);
    if (st != 0 && st != recman::kKeyNotFound) check_file_error("read", c.task_handle, st);
    if (st == 0 && restart_is_valid(found, found.length)) {
        const bool asks = c.form.asks_to_resume && c.attended() && !c.own_successor;
        bool take = true;
        if (asks) take = std::toupper(show_message_box(kMsgResumeList) & 0xFF) == 'Y';
        if (take) {
            c.restart = found;
            const bool old_layout = c.restart.length < kRestartWithProgressSize;
            if (old_layout) {
                // A record of the old layout: no progress part yet.
                c.restart.length = kRestartWithProgressSize;
                std::memcpy(c.restart.chain_head, task_header_key(head).text, sizeof c.restart.chain_head);
            }
            return asks && old_selection_serves(c.restart, old_layout, c.sort_path) ? Taken::kResumeNow
                                                                                     : Taken::kResumed;
        }
    }
    c.restart = fresh_restart(c.header.name, head);
    check_file_error("write", c.task_handle, write_record(c.task_handle, restart_key, &c.restart));
    return Taken::kFresh;
}

// The selection of one list: kSelectionMade when its steps are to run.
int select_for_list(Chain& c, int ask) {
    RunSettings& rs = run_settings();
    rs.esc_flag = 0;
    resolve_start_key_date(c.header);
    if (rs.esc_flag) return kSelectionNone;
    const int selected =
        c.side.company
            ? select_companies(c.task_handle, c.header, c.sort_path, *c.dicts.companies, ask)
            : select_contacts(c.task_handle, c.header, c.sort_path, *c.dicts.contacts, c.dicts.companies.get(), ask);
    c.last_selection_failed = selected != kSelectionMade;
    if (selected == kSelectionFailed) note_run_failure(kExitSelectionFailed);
    if (selected == kSelectionMade) store_sort_digest(c.restart, sort_file_digest(c.sort_path));
    return selected;
}

// The list's steps read into `buffer` and the run's context over them;
// false (the missing-steps message shown when `tell`) when the record is missing.
bool read_list_steps(Chain& c, const TaskFileKey& restart_key, int ask, std::unique_ptr<unsigned char[]>& buffer,
                     TaskStepList& steps, TaskRunContext& ctx, bool tell) {
    const TaskFileKey steps_key = task_record_key(c.header.name, kTaskStepsKind);
    int16_t read =
        read_record(c.task_handle, steps_key.text, buffer.get(), static_cast<uint16_t>(c.side.step_list_buffer));
    // A length word that does not even cover the record's key holds no steps.
    if (read == 0 && (buffer[0] | buffer[1] << 8) < static_cast<int>(offsetof(TaskStepList, steps)))
        read = kDamagedRecord;
    if (read != 0) {
        // A list whose steps cannot be read did nothing it was asked to.
        if (tell) {
            tell_steps_unreadable(c.header, read);
            note_run_failure(kExitStepFailed);
        }
        return false;
    }
    std::memcpy(&steps, buffer.get(), sizeof steps);
    ctx.task_handle = c.task_handle;
    ctx.sort_path = c.sort_path;
    ctx.restart_key = restart_key.text;
    ctx.restart = &c.restart;
    ctx.steps = &steps;
    ctx.contacts = c.dicts.contacts.get();
    ctx.companies = c.dicts.companies.get();
    ctx.header = &c.header;
    ctx.types = c.types;
    ctx.ask = ask;
    ctx.range = c.form.range;
    ctx.side = c.side.company ? ListSide::kCompanies : ListSide::kContacts;
    return true;
}

// Nothing chosen: said where an unattended run's messages go, and each
// step's output that an uninterrupted run would replace is replaced empty,
// so that no earlier run's report stands for this one.
void nothing_selected(Chain& c, const TaskFileKey& restart_key, int ask) {
    std::string name(c.header.name, strnlen(c.header.name, sizeof c.header.name));
    name.erase(name.find_last_not_of(' ') + 1);
    char text[96];
    std::snprintf(text, sizeof text, "Task list %s selected no record: its steps are not run", name.c_str());
    tell_unattended(text);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[c.side.step_list_buffer]());
    TaskStepList steps{};
    TaskRunContext ctx;
    if (buffer && read_list_steps(c, restart_key, ask, buffer, steps, ctx, false)) run_nothing_selected_steps(ctx);
}

// One list of the chain, whose lock the chain holds: its restart record
// taken over or made, its selection (or the cut-off run's sort file), its
// steps. The restart record stays: the chain replaces or deletes it.
ListRun run_one_list(Chain& c, const char* head) {
    ListRun run;
    const Side& side = c.side;
    TaskListHeader& header = c.header;
    show_running_list(header);
    show_prior_task(c);
    const auto* raw = reinterpret_cast<const unsigned char*>(&header);
    const bool no_sort_file = header.selection_kind == 'A' && raw[side.marker_offset] == kNoSortFileMarker;
    if (no_sort_file && side.company) {
        // The marker is no part of the value the walk starts at.
        char* value = header.start_key.start_value;
        std::memmove(value + 1, value + 2, sizeof header.start_key.start_value - 2);
        value[sizeof header.start_key.start_value - 1] = '\0';
    }
    c.sort_path[0] = '\0';
    if (!no_sort_file) build_sort_file_path(c.sort_path);

    const TaskFileKey restart_key = task_record_key(header.name, kTaskRestartKind);
    const int ask = c.form.asks && c.attended() ? 1 : 0;
    const Taken taken = take_restart_record(c, restart_key.text, head);
    c.own_successor = false;
    const bool same_selection =
        taken == Taken::kResumeNow || (taken == Taken::kResumed && sort_file_is_the_runs(c.restart, c.sort_path));
    if (!same_selection) {
        const int selected = select_for_list(c, ask);
        if (selected == kSelectionEmpty) nothing_selected(c, restart_key, ask);
        if (selected != kSelectionMade) return run;
    }
    // The restart record is on disk before any step runs; each write is
    // whole on disk once it returns.
    check_file_error("write", c.task_handle, write_record(c.task_handle, restart_key.text, &c.restart));

    clear_area(22, 1, 23, 78);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[side.step_list_buffer]());
    if (!buffer) {
        show_message_box(kMsgNoMemory);
        run.kept = kStopList;
        return run;
    }
    TaskStepList steps{};
    TaskRunContext ctx;
    if (read_list_steps(c, restart_key, ask, buffer, steps, ctx, true))
        run.kept = side.company ? run_company_task_steps(ctx) : run_contact_task_steps(ctx);
    clear_area(4, 1, 20, 78);
    return run;
}

void delete_restart(int task_handle, const char* name) {
    const TaskFileKey key = task_record_key(name, kTaskRestartKind);
    const int16_t st = delete_record(task_handle, key.text);
    if (st != recman::kKeyNotFound) check_file_error("delete", task_handle, st);
}

// The list a chain started at `header` resumes in: the first list along
// the chain whose restart record that chain left, or the first itself.
void find_resume_list(int task_handle, TaskListHeader& header) {
    const TaskFileKey head = task_header_key(header.name);
    TaskListHeader at = header;
    std::vector<std::string> seen;
    for (int n = 0; n < kChainSearchLimit; ++n) {
        const TaskFileKey key = task_record_key(at.name, kTaskRestartKind);
        TaskRestart r{};
        if (read_record(task_handle, key.text, &r, sizeof r) == 0 && restart_is_valid(r, r.length)) {
            // The head's own record resumes the head, whichever chain left it.
            if (n == 0 || same_chain_head(r, head.text)) header = at;
            return;
        }
        seen.emplace_back(at.name, sizeof at.name);
        char next[11] = {};
        std::memcpy(next, at.next_list, sizeof at.next_list);
        if (std::find(seen.begin(), seen.end(), std::string(task_header_key(next).text, 10)) != seen.end()) return;
        if (read_header(task_handle, next, at) != 0) return;
    }
}

// One run per user at a time: the sort file is the user's (the user code
// names it).
bool lock_user(RunLock& lock, const Side& side) {
    const RunSettings& rs = run_settings();
    if (lock.take(side, std::string("user ") + trimmed_name(rs.user_code, sizeof rs.user_code - 1))) return true;
    char text[64];
    std::snprintf(text, sizeof text, "user %s is already running a task list", trimmed_name(rs.user_code, 3).c_str());
    tell_run(text);
    note_run_failure(kExitListBusy);
    return false;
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

ChainEnd run_chain(const Side& side, const char* list_name, const StepTable& types, const ChainForm& form) {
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
    if (read_header(c.task_handle, list_name, *header) != 0) {
        close_file(c.task_handle);
        return ChainEnd::kListNotFound;
    }
    RunLock user;
    if (!lock_user(user, side)) {
        close_file(c.task_handle);
        return ChainEnd::kRan;
    }
    if (!load_dictionaries(side, dicts)) {
        show_message_box(kMsgNoMemory);
        close_file(c.task_handle);
        return ChainEnd::kRan;
    }
    char head[11] = {};
    std::memcpy(head, header->name, sizeof header->name);
    find_resume_list(c.task_handle, *header);
    RunLock list;
    int kept = 0;
    if (!list.take(side, list_lock_name(side, header->name))) {
        tell_list_busy(header->name);
        close_file(c.task_handle);
        return ChainEnd::kRan;
    }
    for (;;) {
        if (side.company) load_key_setup("35");
        char name[11] = {};
        std::memcpy(name, header->name, sizeof header->name);
        const ListRun run = run_one_list(c, head);
        kept = run.kept;
        // The desk keeps a list's restart record after R for the next run.
        const bool keep_restart = c.form.keeps_state_on_run_again && kept == kResumeLater;
        char next[11] = {};
        std::memcpy(next, header->next_list, sizeof header->next_list);
        std::memcpy(c.prior_task, header->name, 10);
        bool go_on = kept == 0 && read_header(c.task_handle, next, *header) == 0;
        // A list that names itself as its successor keeps the lock it has.
        const bool same_list = std::memcmp(name, header->name, sizeof header->name) == 0;
        RunLock successor_lock;
        if (go_on && !same_list && !successor_lock.take(side, list_lock_name(side, header->name))) {
            tell_list_busy(header->name);
            go_on = false;
        }
        if (go_on) {
            // The successor's restart record is written before this list's
            // goes: a run cut off in between resumes in the successor.
            const TaskFileKey next_key = task_record_key(header->name, kTaskRestartKind);
            const TaskRestart successor = fresh_restart(header->name, head);
            check_file_error("write", c.task_handle, write_record(c.task_handle, next_key.text, &successor));
            c.own_successor = true;
        }
        if (!go_on && c.form.ends_with_chain) {
            end_sort_file(c, kept);
            close_files_except(c.task_handle);
            if (!keep_restart) delete_restart(c.task_handle, name);
            close_file(c.task_handle);
            return ChainEnd::kRan;
        }
        if (!keep_restart) delete_restart(c.task_handle, name);
        if (!go_on) break;
        if (!same_list) list.take_over(successor_lock);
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
                  test_letters(static_cast<uint8_t>(test)));
    resolve_date_value(header.start_key.start_value, prompt);
}

ChainEnd run_contact_task_list(const char* list_name, const StepTable& types, const ChainForm& form) {
    return run_chain(kContactSide, list_name, types, form);
}

ChainEnd run_company_task_list(const char* list_name, const StepTable& types, const ChainForm& form) {
    return run_chain(kCompanySide, list_name, types, form);
}
