// The steps' walk: files opened under the fatal report, the walk
// positioned, and for each record the resume key, the key question, the
// rights, the named lock with its count of records another station held,
// the progress line, the step's own work and the walk put back after it.
#include "tasks/steps/step_walk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/console/console.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/selection/start_key.h"

namespace {

// Opens the sort file when the path is not empty, else walks the data file.
bool open_step_walk(StepWalkFiles& files, const char* sort_path, int16_t sort_mode) {
    files.sort = StepFile{};
    files.key_path = 0;
    if (sort_path == nullptr || sort_path[0] == '\0') return true;
    return open_step_file(files.sort, nullptr, sort_path, sort_mode, "open p8.srt");
}

void close_step_walk(StepWalkFiles& files) {
    close_step_file(files.sort);
    close_step_file(files.data);
}

// After the current record was changed or deleted: the walk is started
// again at `key` on its own path and, when that finds the key, read once
// without data so that the next read goes on after it.
void reposition_walk(const StepWalkFiles& files, const char* key, const char* start_text, const char* read_text) {
    const int walk = files.walk();
    int16_t st = check_file_error(start_text, walk, start_read(walk, files.key_path, key));
    if (st == 0) check_file_error(read_text, walk, read_forward(walk, 0, nullptr));
}

// When a key is waiting: takes it and asks the question. true when the
// answer was Esc (esc_flag 1); any other answer clears esc_flag.
bool interrupted_at(int question) {
    if (question == 0 || !key_available()) return false;
    get_key();
    const bool stop = show_message_box(question) == keys::kEsc;
    run_settings().esc_flag = stop ? 1 : 0;
    return stop;
}

// Message 213 at row 20 (and on standard error, for unattended runs)
// when the step passed over records held elsewhere.
void show_passed_over(int passed_over) {
    if (passed_over <= 0) return;
    show_message_at(20, 10, run_settings().prompt_colour, kMsgPassedOver, passed_over);
    // The next step clears the row: an unattended run keeps the count in its log.
    tell_on_stderr(get_message_text(kMsgPassedOver, passed_over));
}

// The record's named lock and its release; a status but 0 and 84 goes
// to the fatal report.
int16_t lock_walked_record(int data, const char* key, int* passed_over) {
    return check_file_error("lock", data, take_record_lock(data, key, passed_over));
}
void release_record_lock(int data, const char* key) { check_file_error("unlock", data, unlock_name(data, key)); }

bool step_may_view(const char* owner) { return can_view_record(owner, 0) != 0; }

bool writes_records(const StepWalkForm& form) { return form.writes != WalkWrites::kNothing; }
bool locks_records(const StepWalkForm& form) { return form.writes == WalkWrites::kUnderLock; }
bool resumes(const StepWalkForm& form) { return form.start == WalkStart::kResumeKey; }
bool keeps_progress(const StepWalkForm& form) { return form.progress == WalkProgress::kKept; }
bool walks_companies(const StepWalkForm& form) { return form.side == ListSide::kCompanies; }

// After a record the step changed in a data-file walk: the walk starts
// again at the record's old key, and passes over what it meets at or
// before the record's old place (that key and that address or a lower one:
// duplicates follow their addresses).
struct OldPlace {
    bool pending = false;
    char key[kWalkKeySize + 1] = {};
    uint32_t address = 0;
    bool changed = false;       // the record's bytes changed: it may have moved on the walk's path
    bool met = false;           // the record was met at its old key: it did not move
};

// The walk's state between records.
struct Walk {
    const StepWalkForm& form;
    StepCall& call;
    const TaskListHeader& header;
    StepWalkFiles files;
    StepFile companies;                          // the contact's company, for scan forms that read it
    std::unique_ptr<unsigned char[]> own_record;
    unsigned char* record = nullptr;
    std::unique_ptr<unsigned char[]> company;
    uint16_t capacity = kRecordBufferSize;
    char value[kWalkValueSize] = {};
    int value_length = 0;
    char key[kWalkKeySize + 1] = {};
    int passed_over = 0;
    int since_progress = 0;                      // records done since the restart record was written
    OldPlace old_place;
    // The records the step changed and that left their old place on the
    // walk's key path, until the walk meets them again (or ends).
    std::unordered_set<uint32_t> moved;

    // The iterator's form, where the walk reads through it: the owner and
    // the key question are the walk's.
    ScanForm scan;

    Walk(const StepWalkForm& f, StepCall& c) : form(f), call(c), header(*c.context->header) {
        if (f.scan) {
            scan = *f.scan;
            scan.owner_offset = owner_offset();
            scan.question = f.key_question;
        }
    }
    ~Walk() {
        close_step_file(companies);
        close_step_walk(files);
    }
    size_t owner_offset() const { return walks_companies(form) ? kCompanyOwnerOffset : kContactOwnerOffset; }
    char* resume_key() { return call.context->restart->resume_key; }
};

bool open_walk(Walk& w, unsigned char* record, uint16_t capacity) {
    const RunSettings& rs = run_settings();
    const bool companies = walks_companies(w.form);
    if (!open_step_file(w.files.data, rs.data_dir, companies ? "P2.DAT" : "P1.DAT", kModeNormal,
                        companies ? "open p2.dat" : "open p1.dat"))
        return false;
    if (!open_step_walk(w.files, w.call.context->sort_path, w.form.sort_mode)) return false;
    w.files.key_path = w.files.sort_walk() ? 0 : data_walk_key_path(w.header);
    if (record != nullptr) {
        w.record = record;
        w.capacity = capacity;
    } else {
        if (const FileControlBlock* fcb = file_block(w.files.data.handle))
            w.capacity = std::max<uint16_t>(w.capacity, fcb->max_record_length);
        w.own_record.reset(new (std::nothrow) unsigned char[w.capacity]());
        if (!w.own_record) {
            show_message_box(kMsgNoMemory);
            return false;
        }
        w.record = w.own_record.get();
    }
    if (w.form.scan && w.scan.read_company && rs.company_file_in_use == 'Y') {
        w.company.reset(new (std::nothrow) unsigned char[kRecordBufferSize]());
        if (!w.company) {
            show_message_box(kMsgNoMemory);
            return false;
        }
        if (!open_step_file(w.companies, rs.data_dir, "P2.DAT", kModeReadOnly, "open p2.dat")) return false;
    }
    const size_t n = strnlen(w.header.start_key.start_value, kWalkValueSize - 1);
    std::memcpy(w.value, w.header.start_key.start_value, n);
    if (w.form.upper_value)
        for (char& ch : w.value) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    w.value_length = static_cast<int>(std::strlen(w.value));
    return true;
}

enum class Next { kRecord, kEnd, kInterrupted };

// The next record of the walk into w.record. The readers tell an Esc at
// their own key question by esc_flag alone.
Next next_record(Walk& w) {
    bool more = false;
    if (w.form.scan) {
        more = next_selected_record(w.files.data.handle, w.files.walk(), w.record, w.companies.handle,
                                    w.company.get(), w.header, w.value, w.value_length, w.key, w.scan) != 0;
    } else {
        const StepWalk walk{.owner_offset = w.owner_offset(),
                            .can_view = step_may_view,
                            .check = check_file_error,
                            .capacity = w.capacity,
                            .range = w.call.context->range};
        more = next_step_record(w.files.data.handle, w.files.walk(), w.record, w.header.start_key, walk) != 0;
    }
    if (more) return Next::kRecord;
    return run_settings().esc_flag ? Next::kInterrupted : Next::kEnd;
}

// The record under its lock, read again in multi-user mode; false when the
// step must pass it over (the lock is then not held).
bool take_record(Walk& w, const RecordKey& number) {
    const int data = w.files.data.handle;
    if (!can_change_record(w.record, w.owner_offset())) return false;
    if (lock_walked_record(data, number.text, &w.passed_over) != 0) return false;
    if (run_settings().multi_user > 1) {
        const int16_t st = check_file_error("read", data, read_record(data, number.text, w.record, w.capacity));
        if (st != 0 || !can_change_record(w.record, w.owner_offset())) {
            release_record_lock(data, number.text);
            return false;
        }
    }
    return true;
}

// The restart record as it stands, on disk (a call without a task file,
// as the step tests make, keeps it in memory only).
void store_restart(const TaskRunContext& ctx, const char* error_text) {
    if (ctx.restart_key == nullptr || ctx.restart == nullptr) return;
    check_file_error(error_text, ctx.task_handle, write_record(ctx.task_handle, ctx.restart_key, ctx.restart));
}

void write_progress(const Walk& w) { store_restart(*w.call.context, "write restart"); }

// The address of the record the walk is on.
uint32_t walk_address(const Walk& w) {
    const FileControlBlock* fcb = file_block(w.files.walk());
    return fcb != nullptr ? fcb->saved_position : 0;
}

// The walk put back after a record the step worked on: a data-file walk of
// a form that writes records from the record's old place whenever the step
// changed or deleted it; otherwise as the form says.
void put_walk_back(Walk& w, RecordWork done, bool changed, uint32_t address) {
    if (!w.files.sort_walk() && writes_records(w.form)) {
        if (done != RecordWork::kChanged && !changed) return;
        OldPlace& p = w.old_place;
        p = OldPlace{};
        std::memcpy(p.key, w.key, sizeof p.key);
        p.address = address;
        p.changed = changed;
        p.pending = true;
        const int walk = w.files.walk();
        check_file_error(w.form.reposition_start != nullptr ? w.form.reposition_start : "start", walk,
                         start_read(walk, w.files.key_path, w.key));
        return;
    }
    if (done == RecordWork::kChanged && w.form.reposition_start != nullptr &&
        (w.files.sort_walk() || w.form.put_back == PutBack::kEitherFile))
        reposition_walk(w.files, w.key, w.form.reposition_start, w.form.reposition_read);
}

// Whether the record just read is one the step worked on already: at or
// before the old place the walk was put back to, or a record it moved
// ahead of the walk.
bool met_again(Walk& w) {
    if (!w.old_place.pending && w.moved.empty()) return false;
    const uint32_t address = walk_address(w);
    OldPlace& p = w.old_place;
    if (p.pending) {
        if (std::strncmp(w.key, p.key, kWalkKeySize) == 0 && address <= p.address) {
            p.met = p.met || address == p.address;
            return true;
        }
        p.pending = false;
        if (p.changed && !p.met) w.moved.insert(p.address);
    }
    return w.moved.erase(address) != 0;
}

// The restart record with the resume key marked done, on disk at once.
void keep_progress(Walk& w) {
    if (w.call.context->restart == nullptr) return;
    w.call.context->restart->resume_done = kResumeKeyDone;
    write_progress(w);
}

// One record: under its lock, the record in flight on disk before the
// step's change (a form that changes records), the change, the walk put
// back after it, and the record marked done (a form that keeps progress).
// resumed: the record in flight of a resumed run, whose note on disk stays
// as it was until the walk moves on. Returns what the step made of it:
// kStop or kInterrupted when the step ends at this record.
RecordWork visit(Walk& w, const RecordWorker& work, const InFlight* resumed) {
    const RecordKey number = record_key(w.record);
    if (locks_records(w.form) && !take_record(w, number)) return RecordWork::kLeft;
    if (w.form.progress_line == ProgressLine::kWalk) show_step_progress(w.record);
    // A data-file walk of a form that writes records tells a changed record by its bytes.
    const bool tells_change = writes_records(w.form) && !w.files.sort_walk();
    const uint64_t before = locks_records(w.form) || tells_change ? record_digest(w.record, w.capacity) : 0;
    if (locks_records(w.form) && resumed == nullptr && w.call.context->restart != nullptr) {
        note_in_flight(*w.call.context->restart, number.text, before);
        write_progress(w);
    }
    const uint32_t address = walk_address(w);
    WalkedRecord r{w.record, w.company.get(), number.text, w.key, w.files, &w.passed_over, &w.call, resumed};
    const RecordWork done = work(r);
    if (locks_records(w.form)) release_record_lock(w.files.data.handle, number.text);
    if (done == RecordWork::kStop || done == RecordWork::kInterrupted) return done;
    // The record in flight is finished before the walk is positioned.
    if (resumed == nullptr)
        put_walk_back(w, done, tells_change && record_digest(w.record, w.capacity) != before, address);
    if (keeps_progress(w.form) && ++w.since_progress >= std::max(1, w.form.progress_every)) {
        w.since_progress = 0;
        if ((w.form.before_progress == nullptr || w.form.before_progress()) &&
            (w.form.keep_state == nullptr || w.form.keep_state(w.form.state_context)))
            keep_progress(w);
    }
    return done;
}

// A resumed walk that keeps its progress starts after the record done.
bool done_before(Walk& w, bool* first) {
    const bool at_start = *first;
    *first = false;
    const TaskRestart& restart = *w.call.context->restart;
    return at_start && keeps_progress(w.form) && restart.resume_done == kResumeKeyDone &&
           restart.resume_key[0] != '\0' && std::strncmp(restart.resume_key, w.key, kWalkKeySize) == 0;
}

// A resumed run's record in flight, handed to the step once more before
// the walk starts, by its number whether or not the selection still holds
// it. Its number, or an empty text when there was none.
RecordKey finish_in_flight(Walk& w, const RecordWorker& work, const InFlight& in_flight) {
    const int data = w.files.data.handle;
    const int16_t st = read_record(data, in_flight.number, w.record, w.capacity);
    // A record that is gone had its change made (a delete) or cannot have one.
    if (check_file_error("read", data, st) == 0) {
        std::memset(w.key, 0, sizeof w.key);
        visit(w, work, &in_flight);
    }
    RecordKey number{};
    std::memcpy(number.text, in_flight.number, kRecordIdSize);
    return number;
}

}  // namespace

bool open_step_file(StepFile& file, const char* dir, const char* name, int16_t mode, const char* operation) {
    file = StepFile{};
    const char* path = dir != nullptr ? join_path(dir, name) : name;
    int handle = 0;
    int16_t st = open_file(&handle, path, mode);
    if (st != 0 && st != kAlreadyOpen) st = check_file_error(operation, handle, st);
    if (st != 0 && st != kAlreadyOpen) return false;
    file.handle = handle;
    file.owned = st == 0;
    return true;
}

void close_step_file(StepFile& file) {
    if (file.handle != 0 && file.owned) close_file(file.handle);
    file = StepFile{};
}

int16_t data_walk_key_path(const TaskListHeader& header) {
    const auto number = static_cast<unsigned char>(header.start_key.key_number);
    if (number == kNoSortFileMarker) return 0;
    return static_cast<int16_t>(number - '0');
}

RecordKey record_key(const void* record) {
    RecordKey key{};
    std::memcpy(key.text, static_cast<const char*>(record) + kRecordNumberOffset, kRecordIdSize);
    return key;
}

StepOutcome walk_selection(StepCall& call, const StepWalkForm& form, const RecordWorker& work,
                           unsigned char* record, uint16_t capacity) {
    RunSettings& rs = run_settings();
    std::unique_ptr<Walk> w(new (std::nothrow) Walk(form, call));
    if (!w) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    if (!open_walk(*w, record, capacity)) return StepOutcome::kFailed;
    InFlight in_flight;
    RecordKey finished{};
    if (writes_records(form) && call.context->restart != nullptr && in_flight_of(*call.context->restart, &in_flight))
        finished = finish_in_flight(*w, work, in_flight);
    const char* resume = resumes(form) ? w->resume_key() : "";
    if (start_selection_scan(w->files.walk(), w->header, resume, w->scan) == kWalkKeyOutsideSetup)
        return StepOutcome::kFailed;
    rs.esc_flag = 0;
    // The steps' reader leaves its question to the walk; the iterator asks its own.
    const int question = form.scan ? 0 : form.key_question;
    bool interrupted = false;   // at the walk's question: the resume key names the record
    bool broken_off = false;    // by the reader or the step: a resumed run starts at the record read
    bool first = true;
    for (;;) {
        const Next next = next_record(*w);
        if (next != Next::kRecord) {
            broken_off = next == Next::kInterrupted;
            break;
        }
        std::memset(w->key, 0, sizeof w->key);
        check_file_error("read key", w->files.walk(), read_key(w->files.walk(), w->key));
        if (done_before(*w, &first) || met_again(*w)) continue;
        if (resumes(form)) {
            std::memcpy(w->resume_key(), w->key, kResumeKeySize - 1);
            call.context->restart->resume_done = 0;
        }
        if (interrupted_at(question)) {
            interrupted = true;
            break;
        }
        // The record in flight was finished before the walk began.
        if (finished.text[0] != '\0' &&
            std::memcmp(w->record + kRecordNumberOffset, finished.text, kRecordIdSize) == 0) {
            finished = RecordKey{};
            continue;
        }
        const RecordWork done = visit(*w, work, nullptr);
        if (done == RecordWork::kStop) break;
        if (done == RecordWork::kInterrupted) {
            broken_off = true;
            break;
        }
    }
    if (broken_off) {
        interrupted = true;
        if (resumes(form)) read_key(w->files.walk(), w->resume_key(), kResumeKeySize);
    }
    if (form.sort_mode == kModeNormal && w->files.sort_walk()) call.context->sort_changed = true;
    const int passed_over = w->passed_over;
    w.reset();
    show_passed_over(passed_over);
    return interrupted ? StepOutcome::kInterrupted : StepOutcome::kDone;
}

bool changed_since_in_flight(const WalkedRecord& r, size_t capacity) {
    return r.resumed != nullptr && record_digest(r.record, capacity) != r.resumed->digest;
}

void keep_in_flight_note(WalkedRecord& r, const void* note, size_t size) {
    TaskRunContext& ctx = *r.call->context;
    if (ctx.restart == nullptr) return;
    note_in_flight_extra(*ctx.restart, note, size);
    store_restart(ctx, "write");
}

void note_change_in_flight(WalkedRecord& r, uint64_t digest, const void* note, size_t size) {
    TaskRunContext& ctx = *r.call->context;
    if (ctx.restart == nullptr) return;
    note_in_flight(*ctx.restart, r.number, digest);
    note_in_flight_extra(*ctx.restart, note, size);
    store_restart(ctx, "write restart");
}

void write_step_restart(StepCall& call) { store_restart(*call.context, "write restart"); }

bool record_change_made(int16_t status, const char* operation, int handle, int* passed_over) {
    if (status == recman::kRecordLocked) {
        if (passed_over) ++*passed_over;
        return false;
    }
    return check_file_error(operation, handle, status) == 0;
}

namespace {

// As "%W.Ws": at most W bytes, ending early at a zero byte, right-aligned in
// W columns. Returns the end of what was written.
char* put_padded(char* out, const char* text, size_t width) {
    const size_t n = strnlen(text, width);
    std::memset(out, ' ', width - n);
    std::memcpy(out + (width - n), text, n);
    return out + width;
}

}  // namespace

void show_step_progress(const void* record) {
    // Shown for every record a step visits: made by hand, not by snprintf.
    const auto* r = static_cast<const char*>(record);
    char line[48];
    char* end = put_padded(line, r + kRecordNumberOffset, kRecordIdSize);
    *end++ = ' ';
    end = put_padded(end, r + 12, 30);
    *end = '\0';
    write_text_at(12, 10, run_settings().data_colour, line, 0);
}
