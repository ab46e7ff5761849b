// The one walk over a task list's selection that every step visiting the
// selected records uses (UPDATE, DELETE, DELETE ALL, ACTIVITY, DELETE ACT;
// REPORT, LETTER, EXPORT ... later): the sort file or the data file walked
// from the resume key or the start key, the start-key range, the rights
// test, the key question, the progress line, the per-record named lock,
// the walk put back after a changed record, and the run's progress kept
// in the restart record, in this one place.
//
// How a step uses it: describe the walk in one form, open the step's own
// extra files (P4.DAT ...), then
//   constexpr StepWalkForm kMyWalkForm{.key_question = kMsgStepKeyQuestion,
//                                      .writes = WalkWrites::kUnderLock};
//   StepOutcome done = walk_selection(call, kMyWalkForm, [&](WalkedRecord& r) {
//       ... change r.record (or only read it) ...
//       return RecordWork::kChanged;   // or kLeft when nothing moved, kInterrupted when the user broke off
//   });
// The walk opens and closes the data file and the sort file itself. The
// worker is called once per selected record, under the record's lock when
// the form changes records, with the record read again under that lock.
// The outcome is kInterrupted when the user broke the walk off at its key
// question or the worker returned kInterrupted (the resume key then names
// the record to start at), kFailed when the walk could not start, else kDone.
//
// Exactly once: in a form that changes records, the walk writes the
// restart record before each change (the walk key as resume key, the
// record's number and a digest of its bytes as the record in flight).
// When a run that was killed resumes the step, the walk first hands the
// record that was in flight to the worker once more with r.resumed set,
// and passes it over when the walk meets it again: the worker decides
// whether its change is in the files already (changed_since_in_flight for
// a change of the record itself; the step's own note, kept with
// keep_in_flight_note before its writes, for a change elsewhere) and
// makes only what is missing. A worker whose change can be made twice
// without harm (a delete) simply makes it again. A step that takes its own
// lock (AUTO LTR, which prints every contact and advances only those it
// may change) walks in a form with WalkWrites::kStepNotes and notes the change
// itself with note_change_in_flight before its writes.
//
// A walk over the data file in a form that writes records goes on, after a
// record the step changed, from that record's old place on the walk's key
// path, and passes over a record the step moved ahead on that path when it
// meets it again, so that no record is changed twice or missed because the
// step changed the very field the walk follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "lib/messages/messages.h"
#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "tasks/run_progress.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

// A file a step opened; one that was open already is left open at the end.
struct StepFile {
    int handle = 0;
    bool owned = false;
};

// Opens dir\name (dir nullptr: name is the whole path). A status other
// than 0 and -1 goes to the fatal report with `operation`; false then.
bool open_step_file(StepFile& file, const char* dir, const char* name, int16_t mode, const char* operation);
void close_step_file(StepFile& file);

// The files of a walk: the data file, and the sort file unless the walk
// goes over the data file itself.
struct StepWalkFiles {
    StepFile data;
    StepFile sort;          // not open in a data-file walk
    int walk() const { return sort.handle != 0 ? sort.handle : data.handle; }
    bool sort_walk() const { return sort.handle != 0; }
    int16_t key_path = 0;   // the walk's own: 0 in a sort file, the start key's in a data file
};

// The key path a walk over the data file follows (the marker 254: path 0).
int16_t data_walk_key_path(const TaskListHeader& header);

// The record's 10-character number (offset 2 of contacts and companies)
// as a terminated key.
struct RecordKey {
    char text[11];
};
RecordKey record_key(const void* record);

// Where a walk starts: at the first selected record, or at the restart
// record's resume key, which it then keeps per record.
enum class WalkStart : uint8_t { kFirst, kResumeKey };

// What the walk does about the step's changes to the records it hands over.
enum class WalkWrites : uint8_t {
    kNothing,     // the step only reads them (or writes elsewhere)
    kUnderLock,   // change rights, the record's named lock, read again under it, the change noted in flight
    // The step changes records without the walk's lock and notes each
    // change in flight itself: a resumed run hands it the record in flight
    // first, as under kUnderLock.
    kStepNotes,
};

// Where the walk is put back at a changed record's key (a data-file walk
// that writes records always is, from the record's old place).
enum class PutBack : uint8_t { kSortFile, kEitherFile };

// After each record the restart record is written with that record's key
// marked done, and a resumed walk passes over the record it names: a run
// killed between records resumes after the last one done.
enum class WalkProgress : uint8_t { kNotKept, kKept };

// Who writes the progress line at row 12: the walk, or the step (or no
// one, on a screen report).
enum class ProgressLine : uint8_t { kWalk, kStep };

// How one step walks, in one form with named fields.
struct StepWalkForm {
    ListSide side = ListSide::kContacts;    // P1.DAT or P2.DAT, and whose owner code the rights test
    int16_t sort_mode = kModeReadOnly;      // the sort file's: kModeNormal where entries are deleted
    WalkStart start = WalkStart::kResumeKey;
    // nullopt: the steps' reader (next_step_record); else the selection
    // iterator in this form (its owner offset and question are the walk's).
    std::optional<ScanForm> scan = std::nullopt;
    bool upper_value = false;               // the start value is upper-cased for the range test (scan forms)
    int key_question = 0;                   // asked when a key waits while walking; 0: none
    WalkWrites writes = WalkWrites::kNothing;
    const char* reposition_start = nullptr; // after a changed record; nullptr: the walk is not put back
    const char* reposition_read = nullptr;
    PutBack put_back = PutBack::kSortFile;
    WalkProgress progress = WalkProgress::kNotKept;
    ProgressLine progress_line = ProgressLine::kWalk;
    // With kKept: the records between two writes of the restart record (a
    // report's lines cost less than a write each), and what must happen
    // first (a report's held output written out; false: the records since
    // the last write do not count as done).
    int progress_every = 1;
    bool (*before_progress)() = nullptr;
    // With kKept: after before_progress, the step's own state kept with the
    // progress (a report's pages and totals; its stamp stored in the
    // restart record the walk then writes); false: not done either.
    bool (*keep_state)(void* context) = nullptr;
    void* state_context = nullptr;
};

// One record handed to the step.
struct WalkedRecord {
    unsigned char* record;           // the record (read again under its lock where the form changes)
    unsigned char* company;          // the contact's company for a scan form that reads it, else nullptr
    const char* number;              // the record number, terminated
    const char* walk_key;            // the walk's key of the record
    const StepWalkFiles& files;
    int* passed_over;                // the count of records another station held (message 213 at the end)
    StepCall* call;                  // the step's call (its run and restart record)
    const InFlight* resumed;         // a resumed run's record in flight: decide what is done; else nullptr
};

// Whether the record differs from its bytes when its change began (the
// record in flight of a resumed run): true, its change is in the file.
bool changed_since_in_flight(const WalkedRecord& record, size_t capacity);
// The step's own note on the change it is about to make (at most 19
// bytes), written to the restart record before the step's writes.
void keep_in_flight_note(WalkedRecord& record, const void* note, size_t size);
// In a form with WalkWrites::kStepNotes: the record's change about to begin, noted
// with the digest of the record's bytes as they are before it
// (record_digest over the walk's capacity) and the step's note.
void note_change_in_flight(WalkedRecord& record, uint64_t digest, const void* note, size_t size);

// The restart record written now with what the step stored in it: a step
// that keeps its output state before its walk begins.
void write_step_restart(StepCall& call);

enum class RecordWork {
    kLeft,          // the walk goes on from where it is
    kChanged,       // the record was changed or deleted: the walk is put back after it (by the form)
    kStop,          // the step ends at this record, which is not done
    kInterrupted,   // the user broke the step off at this record, which is not done
};

using RecordWorker = std::function<RecordWork(WalkedRecord& record)>;

// Walks the selection of the call's run, handing every record to work.
// record: the step's own buffer of `capacity` bytes (a field table may be
// bound to it), at least the data file's maximum record length; nullptr:
// the walk allocates one.
StepOutcome walk_selection(StepCall& call, const StepWalkForm& form, const RecordWorker& work,
                           unsigned char* record = nullptr, uint16_t capacity = 0);

// The status of a step's write or delete of a selected record: 84 (another
// station holds the record after all) is counted in *passed_over and is
// never taken for done; any other status but 0 goes to the fatal report.
// true when the change was made.
bool record_change_made(int16_t status, const char* operation, int handle, int* passed_over);

// "%10.10s %30.30s" of the record's number and company name at row 12.
void show_step_progress(const void* record);
