// The IMPORT step: the definition and field map read, the input files
// found by the definition's pattern (sorted by name), each file read line
// by line with its reject file, counters and summary.
//
// Exactly once: before each record write the step keeps, in the kept
// state beside the task file, the input file, the offset where the
// record line begins, the counters and reject-file length as they were
// there, and the record's number with a digest of its bytes before the
// write. A resumed run cuts the reject file back, reads the file's
// description lines again, goes on at that line and decides it by the
// digest: changed, the write was made and only what follows it is done.
// Activity, code and comment lines after it are taken again: an activity
// that is there already takes its own place, a code is written over.
// Once every file is done the step keeps that it is done, rather than
// dropping its state: a kill before the walk moves on must not leave a
// restart record that sends the next run through the files afresh.
//
// The note before each line's write is cheap: it goes, under a rising
// number, into one of two frames of a progress file beside the kept
// state, held open for the file; the kept state itself (and the restart
// record) only names the progress file's run, once per input file. A
// frame cut off by a kill fails its check, and the other frame, one line
// earlier, still holds.
//
// Lines are written in groups: from one record line to a later one (a few
// hundred lines, or some milliseconds), every file's writes are one commit
// of that file, which no other station sees before it, and the records
// written stay locked to its end. The notes of a group's lines stay in
// memory; at its end one frame keeps both where the group began and where
// it ended, then the files commit, the data file last, with a mark of the
// group in it. (New numbers are drawn outside the groups, as a desk draws
// them: a station drawing one never waits for a group, nor a group for it.
// The frame keeps the numbers the group's lines drew.) A resumed run goes
// on from the end when the data file has the mark, else from the
// beginning: the other files may hold the group already, and their lines
// are taken again as after a line in flight, each with the number it
// drew. Before the program waits (a message, a key, a lock) the group ends
// where it stands, so no station waits on it; one that cannot end is
// taken back, and the file then reads no further line.
#include "transfer/import_step.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lib/dates/calendar.h"
#include "lib/dos/path_building.h"
#include "lib/edit/line_editor.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/dos/file_search.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/dos/region_lock.h"
#include "platform/dos/stop_point.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/run_progress.h"
#include "tasks/steps/kept_state.h"
#include "tasks/steps/step_walk.h"
#include "transfer/import_run.h"

namespace {

const KeptMark kMark = {'I', 'M', 'P', 'O', 'R', 'T', '0', '1'};
constexpr int kMsgImportRetypeName = 285;
constexpr int kMsgImportRetypeHint = 286;
constexpr int kMsgDriveNotReady = 180;
constexpr char kLinePhase = 'L';
constexpr char kFilePhase = 'F';
constexpr char kDonePhase = 'D';     // every file taken
constexpr char kFramesPhase = 'P';   // the line notes are in the progress file's frames
constexpr long kFrameSize = 8192;    // room for a group's notes and numbers; a longer one goes the slow way

struct Kind {
    bool company;
    const char* header_file;
    const char* detail_file;
    const char* data_file;
    const char* defaults_kind;      // VOLUME.SYS record with the new records' defaults
};
constexpr Kind kContacts{false, "P5.DAT", "P6.DAT", "P1.DAT", "01"};
constexpr Kind kCompanies{true, "CP5.DAT", "CP6.DAT", "P2.DAT", "30"};

using DrawnNumbers = std::map<std::pair<int64_t, char>, std::string>;

// Where a run that was cut off stood.
struct Resume {
    char phase = 0;                  // 0: a fresh run
    std::string path;                // the input file
    int64_t offset = 0;              // where the line in flight begins
    ImportCounters counters{};
    std::string reject_path;
    int64_t reject_length = 0;
    char number[kRecordIdSize] = {};
    uint64_t digest = 0;
    LineDecision decision = LineDecision::kNone;
    int32_t matches_done = 0;
    // Read from the progress file's frames: their run and the frame's number.
    uint64_t frames_run = 0;
    uint64_t frame_number = 0;
    // Kept at a group's end: its owner and number in the data file's marks,
    // and where the group began, which holds when the mark is not there.
    uint64_t group_owner = 0;
    uint64_t group = 0;
    std::shared_ptr<Resume> before;
    DrawnNumbers drawn;                // the numbers its lines drew, by line
    std::vector<unsigned char> note;   // the note as kept
};

// The state of the running file that the progress notes carry.
struct FileState {
    StepCall* call = nullptr;
    KeptSlots kept;
    std::string path;
    int64_t line_offset = 0;
    ImportCounters line_counters{};
    std::string reject_path;
    int reject_fd = -1;
    int64_t reject_length = 0;
    int64_t line_reject_length = 0;
    bool reject_failed = false;
    bool keep_reject = false;        // lines went there besides refused records
    // The progress file's frames: its descriptor, the run its frames
    // belong to, the number of the last frame, and whether the kept state
    // names this run.
    int frames_fd = -1;
    uint64_t frames_run = 0;
    uint64_t frame_number = 0;
    bool frames_named = false;
    // The group under way: its files in commit order (the data file last)
    // and in the order they are taken (by name, the same for every step
    // and station, so two groups never wait on each other), this file's
    // owner name in the data file's marks, the last group's number, and
    // the notes of where the group began (as last kept) and where it stands.
    std::vector<int> group_files;
    std::vector<int> taking_order;
    int data_handle = 0;
    bool grouped = false;
    bool group_failed = false;       // an end could not be made: the file fails
    uint64_t owner = 0;
    uint64_t group = 0;
    int group_lines = 0;
    int64_t group_started_ms = 0;
    std::vector<unsigned char> committed, current;
    // The numbers drawn by the group's lines and by those of a group that
    // was lost, which the next frames carry until the data file has them.
    DrawnNumbers* drawn = nullptr;
    FileState() = default;
    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;
    ~FileState() {
        if (frames_fd >= 0) dos::close_block_file(frames_fd);
    }
};

#pragma pack(push, 1)
// A frame: this head, then the note with a 16-bit length word before it
// (the word included), which the check covers.
struct FrameHead {
    char mark[8];
    uint64_t run;                    // as the kept state names it
    uint64_t number;                 // rises with every frame; the highest whole one holds
    uint64_t check;                  // record_digest of the note
};
#pragma pack(pop)
static_assert(sizeof(FrameHead) == 32);
static_assert(offsetof(FrameHead, run) == 8);
static_assert(offsetof(FrameHead, number) == 16);
static_assert(offsetof(FrameHead, check) == 24);
constexpr size_t kFrameRoom = kFrameSize - sizeof(FrameHead) - sizeof(uint16_t);

// Beside the kept state's slots: "R...RS1" becomes "R...RSP".
std::string frames_path(const KeptSlots& kept) {
    std::string path = kept.paths[0];
    if (!path.empty()) path.back() = 'P';
    return path;
}

// The note into the frame after the last one; false when it could not
// be written there (the caller keeps it the slow way).
bool write_frame(FileState& s, const std::vector<unsigned char>& body) {
    if (body.size() > kFrameRoom) return false;
    if (s.frames_fd < 0) {
        std::string reason;
        s.frames_fd = dos::open_block_file_like(frames_path(s.kept), s.kept.like, &reason);
        if (s.frames_fd < 0) return false;
        // A resumed file goes on with the frames of its run, which the
        // kept state names: a new run's first frame could take the place
        // of that run's last one before the kept state named the new run.
        if (s.frames_run == 0) {
            s.frames_run = new_stamp();
            s.frame_number = 0;
            s.frames_named = false;
        }
    }
    unsigned char frame[kFrameSize] = {};
    unsigned char* note = frame + sizeof(FrameHead);
    const uint16_t length = static_cast<uint16_t>(sizeof length + body.size());
    std::memcpy(note, &length, sizeof length);
    if (!body.empty()) std::memcpy(note + sizeof length, body.data(), body.size());
    FrameHead head{};
    std::memcpy(head.mark, kMark, sizeof head.mark);
    head.run = s.frames_run;
    head.number = s.frame_number + 1;
    head.check = record_digest(note, length);
    std::memcpy(frame, &head, sizeof head);
    const long at = static_cast<long>(head.number & 1) * kFrameSize;
    const size_t n = sizeof head + length;
    if (dos::write_block(s.frames_fd, at, frame, n, false) != static_cast<long>(n)) return false;
    s.frame_number = head.number;
    return true;
}

// The note of the highest whole frame of run `run`, and its number.
bool read_frames(const KeptSlots& kept, uint64_t run, std::vector<unsigned char>* body, uint64_t* number) {
    int error = 0;
    const int fd = dos::open_existing_block_file(frames_path(kept), &error);
    if (fd < 0) return false;
    uint64_t best = 0;
    // The two frames, and where an earlier build of 1 KB frames kept its
    // second: a run cut off before an upgrade still finds its last note.
    for (const long at : {0L, kFrameSize, 1024L}) {
        unsigned char frame[kFrameSize] = {};
        const long got = dos::read_block(fd, at, frame, sizeof frame);
        if (got < static_cast<long>(sizeof(FrameHead) + sizeof(uint16_t))) continue;
        FrameHead head;
        std::memcpy(&head, frame, sizeof head);
        const unsigned char* note = frame + sizeof head;
        uint16_t length = 0;
        std::memcpy(&length, note, sizeof length);
        if (std::memcmp(head.mark, kMark, sizeof head.mark) != 0 || head.run != run || head.number <= best ||
            length < sizeof length || length > got - static_cast<long>(sizeof head) ||
            record_digest(note, length) != head.check)
            continue;
        best = head.number;
        body->assign(note + sizeof length, note + length);
    }
    dos::close_block_file(fd);
    *number = best;
    return best != 0;
}

// Where the file stands: the line in flight (its number, the digest of
// its bytes before the write, the decision and the matches done), or the
// start of the line about to be read (no number).
std::vector<unsigned char> note_body(const FileState& s, char phase, const char* number, uint64_t digest,
                                     LineDecision decision, int matches) {
    StateWriter w;
    w.put(phase);
    w.text(s.path);
    w.put(s.line_offset);
    w.put(s.line_counters);
    w.text(s.reject_path);
    w.put(s.line_reject_length);
    char n[kRecordIdSize] = {};
    if (number != nullptr) std::memcpy(n, number, kRecordIdSize);
    w.raw(n, sizeof n);
    w.put(digest);
    w.put(static_cast<char>(decision));
    w.put(static_cast<int32_t>(matches));
    return std::move(w.bytes);
}

// Keeps a body: a line's in the progress file's frames (the kept state
// when it does not fit one), the rest in the kept state. False when it
// could not be kept; true when the run keeps no state at all.
bool keep_body(FileState& s, char phase, const std::vector<unsigned char>& body) {
    TaskRestart* restart = s.call->context->restart;
    if (restart == nullptr || s.kept.paths[0].empty()) return true;
    if (phase == kLinePhase && write_frame(s, body)) {
        if (s.frames_named) return true;
        // The frame is there before the kept state names its run.
        StateWriter named;
        named.put(kFramesPhase);
        named.put(s.frames_run);
        if (!keep_state_in_slot(s.kept, kMark, *restart, named.bytes)) return false;
        restart->resume_key[0] = 'I';
        write_step_restart(*s.call);
        s.frames_named = true;
        return true;
    }
    if (!keep_state_in_slot(s.kept, kMark, *restart, body)) return false;
    restart->resume_key[0] = 'I';   // the step is under way
    write_step_restart(*s.call);
    // The kept state no longer names the frames' run: a new run next.
    if (s.frames_fd >= 0) dos::close_block_file(s.frames_fd);
    s.frames_fd = -1;
    s.frames_run = 0;
    s.frames_named = false;
    return true;
}

void keep_progress(FileState& s, char phase, const char* number, uint64_t digest, LineDecision decision,
                   int matches) {
    std::vector<unsigned char> body = note_body(s, phase, number, digest, decision, matches);
    // Inside a group the note waits for the group's end.
    if (phase == kLinePhase && s.grouped) {
        s.current = std::move(body);
        return;
    }
    if (s.group_failed) return;   // nothing is kept past a group that did not end
    if (keep_body(s, phase, body) && phase == kLinePhase) s.committed = std::move(body);
}

recman::GroupMark mark_of(uint64_t owner, uint64_t value) {
    recman::GroupMark m{};
    std::memcpy(m.owner, &owner, sizeof owner);
    m.value = value;
    return m;
}

// The file name of a handle's path, without its directory.
const char* base_name(int handle) {
    const FileControlBlock* b = file_block(handle);
    if (b == nullptr) return "";
    const char* name = b->path;
    for (const char* p = b->path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

void abort_groups(FileState& s) {
    if (!s.grouped) return;
    for (int h : s.group_files) abort_group(h);
    s.grouped = false;
}

// A group from here on; false (nothing begun) when a file could not be
// taken, and the lines are then written one by one.
bool begin_groups(FileState& s) {
    if (s.grouped || s.group_failed || s.taking_order.empty()) return s.grouped;
    for (size_t i = 0; i < s.taking_order.size(); ++i) {
        if (begin_group(s.taking_order[i]) != 0) {
            for (size_t j = 0; j < i; ++j) abort_group(s.taking_order[j]);
            return false;
        }
    }
    s.grouped = true;
    s.group_lines = 0;
    s.group_started_ms = monotonic_ms();
    return true;
}

// Ends the group where it stands: the frame of its beginning and its end,
// then each file's commit. False when that could not be done; the group
// is then taken back, and the file fails.
bool end_groups(FileState& s) {
    if (!s.grouped || s.group_failed) return !s.group_failed;
    StateWriter w;
    w.raw(s.current.data(), s.current.size());
    w.put(s.owner);
    w.put(s.group + 1);
    w.raw(s.committed.data(), s.committed.size());
    if (s.drawn != nullptr) {
        w.put(static_cast<uint32_t>(s.drawn->size()));
        for (const auto& [at, number] : *s.drawn) {
            w.put(at.first);
            w.put(at.second);
            w.raw(number.data(), kRecordIdSize);
        }
    }
    const bool kept = keep_body(s, kLinePhase, w.bytes);
    bool ok = kept;
    int16_t failed = 0;
    int failed_handle = 0;
    s.grouped = false;
    for (int h : s.group_files) {
        if (!ok) {
            abort_group(h);
            continue;
        }
        const recman::GroupMark m = mark_of(s.owner, s.group + 1);
        if (h == s.data_handle) dos::stop_point("import-before-data-commit");
        const int16_t st = end_group(h, h == s.data_handle ? &m : nullptr);
        if (h == s.data_handle) dos::stop_point("import-after-data-commit");
        if (st != 0) {
            ok = false;
            failed = st;
            failed_handle = h;
        }
    }
    if (!ok) {
        // Said once every file's group is gone: no station waits on one
        // while the message waits for its key.
        s.group_failed = true;
        if (!kept) show_text_box_and_tell("The import's progress cannot be kept beside the task file: the import stops");
        else if (failed == recman::kDiskFull) show_message_box(kMsgDiskFull);
        else check_file_error("write", failed_handle, failed);
        return false;
    }
    ++s.group;
    s.committed = s.current;
    return true;
}

// The file whose group the program's waits end, and the hook before it.
FileState* g_grouped = nullptr;
IdleHook g_idle_before = nullptr;

void end_group_before_wait() {
    // A lock's wait inside the record manager must not call it again.
    if (g_grouped != nullptr && g_grouped->grouped && !recman::engine_in_call()) {
        // Ended or not, no group is held while the program waits; after
        // one that could not end the file reads no further line.
        end_groups(*g_grouped);
    }
    if (g_idle_before != nullptr) g_idle_before();
}

// Installs the hook for one file, and ends any group left on the way out
// (a failed file's is taken back).
struct GroupedFile {
    FileState& s;
    explicit GroupedFile(FileState& state) : s(state) {
        g_grouped = &s;
        g_idle_before = set_idle_hook(end_group_before_wait);
    }
    ~GroupedFile() {
        abort_groups(s);
        set_idle_hook(g_idle_before);
        g_grouped = nullptr;
        g_idle_before = nullptr;
    }
};

// A record line about to be read, after the group before it was settled:
// the group ends here when it is big or old enough, and a new one begins.
// `fresh`: nothing of this line was written before; a resumed line in
// flight may have been, and its note stays the group's beginning.
bool clean_point(FileState& s, bool last, bool fresh) {
    constexpr int kGroupLines = 4096;
    constexpr int64_t kGroupMs = 250;
    if (s.group_failed) return false;
    std::vector<unsigned char> body = note_body(s, kLinePhase, nullptr, 0, LineDecision::kNone, 0);
    if (s.grouped) {
        s.current = std::move(body);
        if (!last && ++s.group_lines < kGroupLines && monotonic_ms() - s.group_started_ms < kGroupMs) return true;
        // Its end (here) is where the next group begins.
        if (!end_groups(s)) return false;
        fresh = false;
    }
    // The lines before here are in the data file: their numbers are kept there.
    if (s.drawn != nullptr) s.drawn->erase(s.drawn->begin(), s.drawn->lower_bound({s.line_offset, '\0'}));
    if (last) return true;
    if (begin_groups(s)) {
        // Nothing is written since the last note: here is as good a start.
        if (fresh) s.committed = std::move(body);
        s.current = s.committed;
    }
    return true;
}

void note_line(void* context, const char* number, uint64_t digest, LineDecision decision, int matches) {
    keep_progress(*static_cast<FileState*>(context), kLinePhase, number, digest, decision, matches);
}

void read_note(StateReader& in, Resume& got) {
    const size_t from = in.at;
    got.phase = in.get<char>();
    got.path = in.text();
    got.offset = in.get<int64_t>();
    got.counters = in.get<ImportCounters>();
    got.reject_path = in.text();
    got.reject_length = in.get<int64_t>();
    in.raw(got.number, sizeof got.number);
    got.digest = in.get<uint64_t>();
    got.decision = static_cast<LineDecision>(in.get<char>());
    got.matches_done = in.get<int32_t>();
    if (in.ok) got.note.assign(in.bytes.begin() + static_cast<long>(from), in.bytes.begin() + static_cast<long>(in.at));
}

Resume read_resume(KeptSlots& kept, const StepCall& call) {
    Resume r;
    const TaskRestart* restart = call.context->restart;
    std::vector<unsigned char> body;
    if (restart == nullptr || restart->resume_key[0] != 'I' || !read_kept_state(kept, kMark, *restart, &body))
        return r;
    uint64_t frames_run = 0;
    uint64_t frame_number = 0;
    if (body.size() == 1 + sizeof(uint64_t) && body[0] == static_cast<unsigned char>(kFramesPhase)) {
        std::memcpy(&frames_run, body.data() + 1, sizeof frames_run);
        if (!read_frames(kept, frames_run, &body, &frame_number)) return r;
    }
    StateReader in{body};
    Resume got;
    read_note(in, got);
    got.frames_run = frames_run;
    got.frame_number = frame_number;
    if (!in.at_end() && got.phase == kLinePhase) {
        // A group's end: where it began follows.
        got.group_owner = in.get<uint64_t>();
        got.group = in.get<uint64_t>();
        auto before = std::make_shared<Resume>();
        read_note(in, *before);
        before->frames_run = frames_run;
        before->frame_number = frame_number;
        const uint32_t drawn = in.at_end() ? 0 : in.get<uint32_t>();
        for (uint32_t i = 0; i < drawn && in.ok; ++i) {
            const int64_t offset = in.get<int64_t>();
            const char file = in.get<char>();
            std::string number(kRecordIdSize, ' ');
            in.raw(number.data(), kRecordIdSize);
            got.drawn[{offset, file}] = number;
        }
        if (!in.ok || !in.at_end() || before->phase != kLinePhase || before->path != got.path) return r;
        got.before = std::move(before);
    }
    if (in.at_end() && (got.phase == kLinePhase || got.phase == kFilePhase || got.phase == kDonePhase)) r = got;
    return r;
}

// A byte far past the end of any reject file, held by the station that
// writes the file: two stations importing on the same day never take the
// same name, an empty file included.
constexpr int64_t kClaimByte = int64_t{1} << 40;

// The reject file opened (made when it is not there) with its claim held;
// -1 when it cannot be opened or another station holds it.
int open_claimed(const std::string& path) {
    std::string reason;
    const int fd = dos::open_block_file_like(path, join_path(run_settings().definitions_dir, "P5.DAT"), &reason);
    if (fd < 0) return -1;
    if (dos::try_lock_region(fd, kClaimByte, 1) != 0) {
        dos::close_block_file(fd);
        return -1;
    }
    return fd;
}

// The reject file "IMPddmm0.REJ" beside the definitions, its eighth
// character counted up while a file of that name holds lines or another
// station writes it; an empty one is taken again, so a run cut off at its
// start and run again rejects into the one file. A resumed file takes its
// own again, cut back to the length noted.
bool open_reject(FileState& s, const char* today, const Resume* resume) {
    if (resume != nullptr) {
        s.reject_path = resume->reject_path;
        s.reject_fd = open_claimed(s.reject_path);
        if (s.reject_fd < 0) return false;
        const long have = dos::block_file_length(s.reject_fd);
        s.reject_length = have < resume->reject_length ? have : resume->reject_length;
        return dos::truncate_block_file(s.reject_fd, static_cast<long>(s.reject_length));
    }
    for (char c = '0'; c <= '9'; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "IMP%.2s%.2s%c.REJ", today + 4, today + 6, c);
        const std::string path = join_path(run_settings().definitions_dir, name);
        const int fd = open_claimed(path);
        if (fd < 0) continue;
        if (dos::block_file_length(fd) != 0) {
            dos::close_block_file(fd);
            continue;
        }
        s.reject_path = path;
        s.reject_fd = fd;
        s.reject_length = 0;
        return true;
    }
    return false;
}

// Adds text to the reject file; a short write (a full disk) ends the
// import as failed, never silently.
bool reject(FileState& s, const std::string& text) {
    if (text.empty() || s.reject_failed) return !s.reject_failed;
    const long n = dos::write_block(s.reject_fd, static_cast<long>(s.reject_length), text.data(), text.size(), false);
    if (n != static_cast<long>(text.size())) {
        s.reject_failed = true;
        show_message_box(kMsgDiskFull);
        return false;
    }
    s.reject_length += n;
    return true;
}

// VOLUME.SYS for writing the counter record: a program that holds it open
// for reading has it back in the same slot, read-only, when the file is done.
struct WritableVolume {
    StepFile file;
    bool reopened = false;
    bool open() {
        if (!open_step_file(file, nullptr, "VOLUME.SYS", kModeNormal, "open volume")) return false;
        const FileControlBlock* b = file_block(file.handle);
        if (file.owned || b == nullptr || b->open_mode != kModeReadOnly) return true;
        close_file(file.handle);
        reopened = true;
        return check_file_error("open volume", 0, open_file_in_slot(file.handle, "VOLUME.SYS", kModeNormal)) == 0;
    }
    ~WritableVolume() {
        if (reopened) {
            close_file(file.handle);
            open_file_in_slot(file.handle, "VOLUME.SYS", kModeReadOnly);
        }
        close_step_file(file);
    }
};

struct Files {
    StepFile data, companies, codes, activities;
    WritableVolume volume;
    ~Files() {
        close_step_file(activities);
        close_step_file(codes);
        close_step_file(companies);
        close_step_file(data);
    }
};

bool open_files(ImportRun& run, const Kind& kind, Files& f) {
    const RunSettings& rs = run_settings();
    const bool with_companies = run_settings().company_file_in_use == 'Y';
    if (!open_step_file(f.data, rs.data_dir, kind.data_file, kModeNormal, kind.company ? "open p2.dat" : "open p1.dat"))
        return false;
    if (kind.company) {
        if (!open_step_file(f.companies, rs.data_dir, "P1.DAT", kModeNormal, "open p1.dat")) return false;
    } else if (with_companies &&
               !open_step_file(f.companies, rs.data_dir, "P2.DAT", kModeNormal, "open p2.dat")) {
        return false;
    }
    if (!open_step_file(f.codes, rs.data_dir, "P3.DAT", kModeNormal, "open p3.dat")) return false;
    if (!kind.company && !open_step_file(f.activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat"))
        return false;
    if (!f.volume.open()) return false;
    run.data = f.data.handle;
    run.companies = f.companies.handle;
    run.codes = f.codes.handle;
    run.activities = f.activities.handle;
    run.volume = f.volume.file.handle;
    const FileControlBlock* b = file_block(run.data);
    run.data_max_length = b != nullptr && b->max_record_length != 0 ? b->max_record_length
                          : kind.company                            ? kCompanyFixedLength
                                                                    : kContactFixedLength;
    char key[16];
    std::snprintf(key, sizeof key, "%s%-10.10s", kind.defaults_kind, rs.database_name);
    std::memset(&run.defaults, 0, sizeof run.defaults);
    check_file_error("read", run.volume, read_record(run.volume, key, &run.defaults, sizeof run.defaults));
    if (kind.company) {
        std::snprintf(key, sizeof key, "05%-10.10s", rs.database_name);
        check_file_error("read", run.volume, read_record(run.volume, key, &run.contact_keys, sizeof run.contact_keys));
    }
    return true;
}

bool is_diskette(char drive) { return drive == 'A' || drive == 'B'; }

bool drive_ready(char drive) {
    std::string root(1, drive);
    root += ":\\";
    return dos::is_directory(root);
}

// The input's volumes: the first opening, and at the end of a tagged
// file each further one. Diskettes are asked for volume by volume; a
// further volume, and a name that did not open, is typed again (a
// reject file of an earlier run silently passed).
struct InputVolumes {
    std::string path;                // the definition's name on its drive
    char drive = 0;
    int name_width = 40;             // companies: 30
    int volume = 0;
    bool refused = false;            // a prompt was left with Esc: the file ends, stopped

    // The next volume's descriptor, or -1.
    int open_next() {
        RunSettings& rs = run_settings();
        rs.esc_flag = 1;
        ++volume;
        std::string name = path;
        bool failed = false;
        clear_area(22, 1, 23, 78);
        for (;;) {
            if (is_diskette(drive)) {
                do {
                    show_message_at(22, 2, rs.prompt_colour, kMsgImportVolume, volume, drive);
                    const uint16_t key = get_key();
                    clear_area(22, 1, 23, 78);
                    if (key == keys::kEsc) return give_up();
                } while (!drive_ready(drive));
            }
            if (failed || volume > 1) {
                show_message_at(22, 2, rs.prompt_colour, kMsgImportRetypeName);
                show_message_at(23, 2, rs.prompt_colour, kMsgImportRetypeHint);
                std::string field = name.substr(0, static_cast<size_t>(name_width));
                field.resize(static_cast<size_t>(name_width), ' ');
                const uint16_t key = edit_field(field.data(), 22, 30, name_width, 'A', nullptr, 1);
                clear_area(22, 1, 23, 78);
                if (key == keys::kEsc) return give_up();
                name = std::string(trim_right(field));
            }
            int error = 0;
            const int fd = dos::open_file_for_reading(name, &error);
            if (fd >= 0) {
                draw_key_bar();
                rs.esc_flag = 0;
                return fd;
            }
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper.find(".REJ") != std::string::npos) return -1;
            if (show_message_box(kMsgImportNotOpened, name) == keys::kEsc) return give_up();
            clear_area(22, 1, 23, 78);
            failed = true;
        }
    }

    int give_up() {
        draw_key_bar();
        refused = true;
        return -1;
    }
};

void show_counters(const ImportCounters& c) {
    clear_area(10, 1, 20, 78);
    const int32_t counts[4] = {c.read, c.added, c.updated, c.refused};
    for (int i = 0; i < 4; ++i) {
        const int row = 10 + i;
        const int width = show_label_at(row, 10, run_settings().prompt_colour, kMsgImportRead + i);
        char figure[16];
        std::snprintf(figure, sizeof figure, " %6ld", static_cast<long>(counts[i]));
        write_text_at(row, 10 + width, run_settings().data_colour, figure, 0);
        tell_label(kMsgImportRead + i, figure);
    }
}

enum class FileEnd { kWhole, kStopped, kNotOpened, kFailed };

struct Line {
    std::string text, raw, tag;
    std::string_view after;          // the text after the tag
};

// The tag and the text after it; false for a comma-delimited tag whose
// quote is never closed.
bool split_tag(const ImportRun& run, Line& l) {
    if (run.tags[2].empty()) {
        l.tag = run.tags[2];
        l.after = l.text;
        return true;
    }
    if (run.fixed) {
        const size_t n = run.tags[2].size();
        l.tag = l.text.substr(0, n);
        l.after = std::string_view(l.text).substr(std::min(n, l.text.size()));
        return true;
    }
    return split_delimited_tag(l.text, &l.tag, &l.after);
}

class FileImport {
public:
    FileImport(ImportRun& run, FileState& s, ImportTextReader& in) : run_(run), s_(s), in_(in) {}

    // Reads the file to its end tag or its end. `resume`: the line in
    // flight of a cut-off run (offset and decision).
    FileEnd run(const Resume* resume);

private:
    bool settle();                   // the previous record, before a record line
    void write_activity();           // the pending activity, if any
    bool record_line(Line& l);
    bool other_line(Line& l, LineKind kind, bool* stop);
    void skip_to(int64_t offset);

    ImportRun& run_;
    FileState& s_;
    ImportTextReader& in_;
    std::vector<std::string> fields_;
    int lines_ = 0;
    bool group_taken_ = false;       // an update-every-match line that updated: not rejected
    bool in_group_ = false;          // a record line was met: the lines after it are its group
};

void FileImport::write_activity() {
    if (run_.activity_pending && !write_import_activity(run_)) s_.keep_reject = true;
}

bool FileImport::settle() {
    write_activity();
    if (run_.last_written) {
        if (!store_written_record(run_)) ++run_.counters.refused;
    } else if (!group_taken_ && !reject(s_, run_.group)) {
        return false;
    }
    run_.group.clear();
    run_.last_written = false;
    group_taken_ = false;
    return reject(s_, run_.loose_rejects) && (run_.loose_rejects.clear(), true);
}

bool FileImport::record_line(Line& l) {
    if (!settle()) return false;
    s_.line_offset = in_.position() - static_cast<int64_t>(l.raw.size());
    s_.line_counters = run_.counters;
    s_.line_reject_length = s_.reject_length;
    run_.line_offset = s_.line_offset;
    if (!clean_point(s_, false, !run_.resuming_line)) return false;
    run_.group = l.raw;
    in_group_ = true;
    std::vector<std::string> values;
    if (run_.fixed) {
        values.emplace_back(l.after);
    } else if (l.after.empty() ||
               split_delimited_fields(l.after, kRecordFieldLimit, &values) != FieldsRead::kWhole) {
        // Not read whole (a tag and no fields, an open quote, too many
        // fields): refused, into no record.
        ++run_.counters.read;
        ++run_.counters.refused;
        run_.resuming_line = false;
        return true;
    }
    const bool all = run_.definition.mode == '3' && run_.definition.update_all == 'Y';
    const ImportCounters before = run_.counters;
    const RecordLine r = all ? import_record_line_update_all(run_, values) : import_record_line(run_, values);
    // A resumed line counts as the run before decided it.
    if (run_.resuming_line && run_.resumed_decision != LineDecision::kNone && r == RecordLine::kWritten) {
        run_.counters = before;
        ++run_.counters.read;
        if (run_.resumed_decision == LineDecision::kAdded) ++run_.counters.added;
        else ++run_.counters.updated;
    }
    run_.resuming_line = false;
    run_.last_written = r == RecordLine::kWritten;
    group_taken_ = r == RecordLine::kNotWritten;
    return true;
}

void FileImport::skip_to(int64_t offset) {
    std::string line, raw;
    while (in_.position() < offset) {
        const LineRead r = in_.next_line(&line, &raw, run_.fixed ? kFixedLineLimit : kDelimitedLineLimit);
        if (r == LineRead::kEnd) return;
        if (r != LineRead::kLine) continue;
        Line l;
        l.text = line;
        if (!split_tag(run_, l)) continue;
        if (run_.tags[2].empty() || import_line_kind(run_, l.tag) != LineKind::kDescription) continue;
        if (run_.fixed) {
            read_fixed_import_description(run_, l.after);
        } else if (split_delimited_fields(l.after, kDescriptionFieldLimit, &fields_) == FieldsRead::kWhole) {
            if (fields_.size() > 6) fields_.resize(6);
            read_import_description(run_, fields_);
        }
    }
}

bool FileImport::other_line(Line& l, LineKind kind, bool* stop) {
    const ImportDefinition& d = run_.definition;
    auto fields = [&](size_t limit) {
        if (split_delimited_fields(l.after, limit, &fields_) == FieldsRead::kWhole) return true;
        // A line not read whole: to the reject file, into no record.
        if (run_.last_written) run_.loose_rejects += l.raw;
        s_.keep_reject = true;
        return false;
    };
    switch (kind) {
    case LineKind::kDescription:
        if (run_.fixed) read_fixed_import_description(run_, l.after);
        else if (fields(kDescriptionFieldLimit)) {
            if (fields_.size() > 6) fields_.resize(6);
            read_import_description(run_, fields_);
        }
        return true;
    case LineKind::kCode:
        if (d.take_codes != 'Y') return true;
        if (run_.fixed) write_fixed_import_code_line(run_, l.after);
        else if (fields(kCodeFieldLimit)) write_import_code_line(run_, fields_);
        return true;
    case LineKind::kActivity:
        write_activity();
        if (d.take_activities != 'Y' || !run_.last_written) return true;
        if (run_.fixed) read_fixed_import_activity(run_, l.after);
        else if (fields(kActivityFieldLimit)) read_import_activity(run_, fields_);
        run_.activity_text = l.raw;
        return true;
    case LineKind::kComment: {
        if (d.take_comments != 'Y' || !run_.last_written) return true;
        std::string text;
        if (run_.fixed) {
            text = std::string(l.after);
        } else {
            if (!fields(kCommentFieldLimit)) return true;
            if (!fields_.empty()) text = fields_.back();
        }
        // A comment with no activity before it belongs to none.
        if (!add_import_comment(run_, text)) {
            run_.loose_rejects += l.raw;
            s_.keep_reject = true;
        } else {
            run_.activity_text += l.raw;
        }
        return true;
    }
    case LineKind::kEnd:
        *stop = true;
        return true;
    case LineKind::kExportCompany:
        return true;
    default: {
        write_text_at(20, 1, run_settings().data_colour, l.tag.c_str(), 0);
        if (show_message_box(kMsgImportUnknownTag) == keys::kEsc) {
            run_settings().esc_flag = 1;
            *stop = true;
            return false;
        }
        return true;
    }
    }
}

FileEnd FileImport::run(const Resume* resume) {
    if (resume != nullptr) {
        skip_to(resume->offset);
        run_.counters = resume->counters;
        run_.resuming_line = true;
        std::memcpy(run_.forced_number, resume->number, kRecordIdSize);
        run_.resumed_digest = resume->digest;
        run_.resumed_decision = resume->decision;
        run_.resumed_matches_done = resume->matches_done;
    }
    std::string line, raw;
    std::string stopped_at;          // the line the file stopped at, not taken
    std::string end_line;            // the end tag's line, when the file ended at it
    bool stop = false;
    bool whole = true;
    while (!stop) {
        // A group that could not end (at a wait) took this file's lines back.
        if (s_.group_failed) return FileEnd::kFailed;
        const LineRead r = in_.next_line(&line, &raw, run_.fixed ? kFixedLineLimit : kDelimitedLineLimit);
        if (r == LineRead::kEnd) break;
        if (r == LineRead::kTooLong) {
            // The file ends here; the line and the rest go to the reject file.
            if (run_.fixed) show_message_box(kMsgImportLineTooLong);
            else show_text_box_and_tell("An import line is longer than 65536 characters");
            stopped_at = raw;
            whole = false;
            break;
        }
        if (++lines_ % 10 == 0) show_clock();
        Line l;
        l.text = line;
        l.raw = raw;
        const bool tag_read = split_tag(run_, l);
        const LineKind kind = !tag_read || run_.tags[2].empty() ? LineKind::kRecord : import_line_kind(run_, l.tag);
        // A waiting key: "FFF" asks at every line, "ACD" at record lines.
        if ((run_.fixed || kind == LineKind::kRecord) && import_stopped_by_key()) {
            stopped_at = raw;
            whole = false;
            break;
        }
        if (!tag_read) {
            if (!settle()) return FileEnd::kFailed;
            run_.group = raw;
            in_group_ = true;
            ++run_.counters.read;
            ++run_.counters.refused;
            continue;
        }
        if (kind == LineKind::kRecord) {
            if (!record_line(l)) return FileEnd::kFailed;
            // Esc while its search tested records: the line goes with the rest.
            if (run_.stopped) {
                whole = false;
                break;
            }
            continue;
        }
        if (kind == LineKind::kEnd) end_line = raw;
        if (!other_line(l, kind, &stop)) {
            // The line that stopped the file is not taken: it goes with the rest.
            stopped_at = raw;
            whole = false;
            break;
        }
        // The end tag is written once, after the last group; lines before
        // the first record line belong to no record.
        if (kind != LineKind::kEnd && in_group_) run_.group += raw;
    }
    // The rest of a file that was not read to its end goes to the reject
    // file, so that nothing of it is lost.
    if (s_.group_failed || !settle()) return FileEnd::kFailed;
    // The last group ends before that rest, or before the end tag: a
    // resumed run reads it again (past the end tag it would ask for the
    // file's next volume).
    s_.line_offset = in_.position() - static_cast<int64_t>(stopped_at.size() + end_line.size());
    s_.line_counters = run_.counters;
    s_.line_reject_length = s_.reject_length;
    if (!clean_point(s_, true, true)) return FileEnd::kFailed;
    if (!whole) {
        s_.keep_reject = true;
        bool written = reject(s_, stopped_at);
        in_.rest([&](const std::string& piece) { written = written && reject(s_, piece); });
        if (!written) return FileEnd::kFailed;
        return FileEnd::kStopped;
    }
    return FileEnd::kWhole;
}

bool read_definition(ImportRun& run, const Kind& kind, const char* code, StepFile& details) {
    const RunSettings& rs = run_settings();
    StepFile headers;
    if (!open_step_file(headers, rs.definitions_dir, kind.header_file, kModeReadOnly, "open import header"))
        return false;
    run.header_key = import_header_key(code);
    std::memset(&run.definition, 0, sizeof run.definition);
    const int16_t st = check_file_error(
        "read", headers.handle,
        read_stored(headers.handle, KeyText(run.header_key), &run.definition, sizeof run.definition));
    close_step_file(headers);
    if (st != 0 || run.definition.kind != kImportKind) {
        const std::string text = "The import " + std::string(field_text(code, 6)) + " is not defined";
        show_text_box_and_tell(text.c_str());
        return false;
    }
    const std::string_view format(run.definition.format, sizeof run.definition.format);
    if (format != "ACD" && format != "FFF") {
        show_text_box_and_tell("The import's format is neither ACD nor FFF");
        return false;
    }
    run.fixed = format == "FFF";
    return open_step_file(details, rs.definitions_dir, kind.detail_file, kModeReadOnly, "open import detail");
}

void read_field_map(ImportRun& run, int details) {
    const KeyText key(import_map_key(run.header_key));
    if (run.fixed) {
        std::memset(&run.fff, 0, sizeof run.fff);
        if (check_file_error("read", details, read_stored(details, key, &run.fff, sizeof run.fff)) != 0)
            std::memset(&run.fff, 0, sizeof run.fff);
    } else {
        std::memset(&run.acd, 0, sizeof run.acd);
        if (check_file_error("read", details, read_stored(details, key, &run.acd, sizeof run.acd)) != 0)
            std::memset(&run.acd, 0, sizeof run.acd);
    }
}

// The files the definition names: the name itself, or every file its
// wildcards match in sorted order. A path that does not fit the
// definition's 30 characters is refused with a message.
std::vector<std::string> input_paths(const ImportDefinition& d, bool* refused) {
    std::string pattern(d.file_name, strnlen(d.file_name, sizeof d.file_name));
    pattern = std::string(trim_right(pattern));
    const std::string drive = std::isalpha(static_cast<unsigned char>(d.drive)) ? std::string(1, d.drive) + ":" : "";
    std::vector<std::string> paths;
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (!pattern.empty()) paths.push_back(drive + pattern);
        return paths;
    }
    const size_t cut = pattern.find_last_of('\\');
    std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut);
    if (cut == 0) dir = "\\";
    const std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    const char disk = static_cast<char>(std::toupper(static_cast<unsigned char>(d.drive)));
    if (is_diskette(disk)) {
        while (!drive_ready(disk))
            if (show_message_box(kMsgDriveNotReady, disk) == keys::kEsc) return paths;
    }
    for (const std::string& found : dos::find_files(drive + dir, name)) {
        std::string path = dir;
        if (!path.empty() && path.back() != '\\') path += '\\';
        path += found;
        if (path.size() > kImportFileNameSize) {
            const std::string text = "The import file " + path + " is longer than 30 characters: not imported";
            show_text_box_and_tell(text.c_str());
            *refused = true;
            continue;
        }
        paths.push_back(drive + path);
    }
    return paths;
}

// One input file; false when the step must end failed.
FileEnd import_file(ImportRun& run, const Kind& kind, StepCall& call, KeptSlots& kept, const std::string& path,
                    int details, const Resume* resume) {
    ImportTextReader in;
    InputVolumes volumes;
    volumes.path = path;
    volumes.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(run.definition.drive)));
    volumes.name_width = kind.company ? 30 : 40;
    const int fd = volumes.open_next();
    if (fd < 0) return FileEnd::kNotOpened;
    in.adopt(fd);
    read_field_map(run, details);
    Files files;
    if (!open_files(run, kind, files)) return FileEnd::kFailed;
    // A resumed run goes on after its last group when the data file has
    // the group's mark, else from where that group began.
    Resume chosen;
    run.drawn.clear();
    if (resume != nullptr) run.drawn = resume->drawn;
    if (resume != nullptr && resume->before) {
        recman::GroupMark m = mark_of(resume->group_owner, 0);
        const bool reached = read_group_mark(run.data, &m) == 0 && m.value == resume->group;
        if (!reached) {
            chosen = *resume->before;
            resume = &chosen;
        }
    }
    const ImportDefinition& d = run.definition;
    const char (*tags[6])[kImportTagSize] = {&d.tag_descriptions, &d.tag_codes, &d.tag_record,
                                            &d.tag_activity, &d.tag_comment, &d.tag_end};
    for (int i = 0; i < 6; ++i) run.tags[i] = std::string(import_tag(*tags[i]));
    // A tagged file that ends before its end tag goes on on its next volume.
    if (!run.tags[2].empty()) in.on_volume_end([&volumes] { return volumes.open_next(); });
    // The clock first: the reject file is named by today.
    today_text(run.today);
    FileState s;
    s.call = &call;
    s.kept = kept;
    s.path = path;
    if (resume != nullptr && resume->frames_run != 0) {
        s.frames_run = resume->frames_run;
        s.frame_number = resume->frame_number;
        s.frames_named = true;
    }
    if (!open_reject(s, run.today, resume)) {
        show_text_box_and_tell("The import's reject file cannot be made in the definitions directory");
        return FileEnd::kFailed;
    }
    // Lines rejected before the cut-off are there: the file is kept.
    if (resume != nullptr && s.reject_length > 0) s.keep_reject = true;
    for (int h : {run.activities, run.codes, run.companies, run.data})
        if (h != 0) s.group_files.push_back(h);
    s.taking_order = s.group_files;
    std::sort(s.taking_order.begin(), s.taking_order.end(),
              [](int a, int b) { return std::strcmp(base_name(a), base_name(b)) < 0; });
    s.data_handle = run.data;
    s.owner = new_stamp();
    if (resume != nullptr) s.committed = resume->note;
    s.drawn = &run.drawn;
    GroupedFile grouped(s);
    run.counters = ImportCounters{};
    run.last_written = false;
    run.activity_pending = false;
    run.group.clear();
    run.loose_rejects.clear();
    run.stopped = false;
    run.activity_text.clear();
    run.descriptions.clear();
    run.descriptions_resolved = false;
    run.fixed_start = 1;
    run.note = note_line;
    run.note_context = &s;
    // The file's start is noted too: a run cut off before its first
    // record write comes back to this file and this reject file, not to
    // a new one beside the lines it had rejected.
    if (resume == nullptr) keep_progress(s, kLinePhase, nullptr, 0, LineDecision::kNone, 0);
    FileImport file(run, s, in);
    FileEnd end = file.run(resume);
    dos::stop_point("import-file-read");
    in.close();
    // A group taken back: the counters are those of its beginning.
    if (s.group_failed) {
        StateReader kept_note{s.committed};
        Resume at;
        read_note(kept_note, at);
        if (kept_note.ok) run.counters = at.counters;
    }
    // Esc at a volume's prompt: the file ends there, the run interrupted.
    if (volumes.refused && end == FileEnd::kWhole) {
        end = FileEnd::kStopped;
        run_settings().esc_flag = 1;
    }
    if (end != FileEnd::kFailed && !run.tags[5].empty() && !reject(s, run.tags[5] + "\r\n")) end = FileEnd::kFailed;
    kept = s.kept;
    const bool keep = run.counters.refused != 0 || s.keep_reject || s.reject_failed;
    // Removed while its claim is held: no other station takes the empty
    // file in between.
    if (!keep) dos::remove_file(s.reject_path);
    dos::close_block_file(s.reject_fd);
    show_counters(run.counters);
    s.line_offset = 0;
    if (end != FileEnd::kFailed) {
        keep_progress(s, kFilePhase, nullptr, 0, LineDecision::kNone, 0);
        // No frame names a group of this file any more: its marks go.
        for (uint64_t owner : {s.group != 0 ? s.owner : 0, resume != nullptr ? resume->group_owner : 0}) {
            if (owner == 0 || begin_group(run.data) != 0) continue;
            const recman::GroupMark m = mark_of(owner, 0);
            end_group(run.data, &m);
        }
    }
    kept = s.kept;
    if (call.context->header != nullptr && call.context->header->unattended != 'Y') show_message_box(kMsgPressAnyKey);
    return end;
}

StepOutcome run_import(StepCall& call, const Kind& kind) {
    TaskRunContext& ctx = *call.context;
    RunSettings& rs = run_settings();
    rs.esc_flag = 1;
    const FieldDictionary* dictionary = kind.company ? ctx.companies : ctx.contacts;
    if (dictionary == nullptr) return StepOutcome::kFailed;
    std::unique_ptr<ImportRun> run(new (std::nothrow) ImportRun());
    if (!run) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    rs.esc_flag = 0;
    run->company = kind.company;
    run->dictionary = dictionary;
    run->keys = rs.current_key_setup;
    bind_stored_fields(run->refs, *dictionary, run->record);
    char code[sizeof call.step->parameter + 1] = {};
    std::memcpy(code, call.step->parameter, sizeof call.step->parameter);
    clear_area(10, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgRunningImport, code);
    StepFile details;
    if (!read_definition(*run, kind, code, details)) {
        close_step_file(details);
        return StepOutcome::kFailed;
    }
    KeptSlots kept;
    name_kept_slots(kept, call);
    Resume resume = read_resume(kept, call);
    // A fresh start: what an earlier run of this list kept is of no use.
    if (resume.phase == 0) {
        forget_kept_slots(kept);
        if (!kept.paths[0].empty()) dos::remove_file(frames_path(kept));
    }
    if (resume.phase == kDonePhase) {
        close_step_file(details);
        return StepOutcome::kDone;
    }
    bool refused = false;
    const std::vector<std::string> paths = input_paths(run->definition, &refused);
    size_t first = 0;
    if (resume.phase != 0) {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == resume.path) first = resume.phase == kFilePhase ? i + 1 : i;
    }
    // A file left out (its path too long, or it did not open) fails the
    // step once the others are done.
    bool stopped = false;
    bool left_out = refused;
    bool failed = false;
    for (size_t i = first; i < paths.size() && !failed; ++i) {
        clear_area(10, 1, 20, 78);
        show_message_at(10, 10, rs.prompt_colour, kMsgRunningImport, code);
        const bool resumed = resume.phase == kLinePhase && paths[i] == resume.path;
        const FileEnd end = import_file(*run, kind, call, kept, paths[i], details.handle, resumed ? &resume : nullptr);
        failed = end == FileEnd::kFailed;
        stopped = stopped || end == FileEnd::kStopped;
        left_out = left_out || end == FileEnd::kNotOpened;
        // The next file's opening leaves the mark of an earlier stop.
        if (stopped) rs.esc_flag = 1;
    }
    clear_area(10, 1, 20, 78);
    show_message_at(12, 20, rs.data_colour, kMsgImportFinished);
    close_step_file(details);
    // A step not done keeps its notes: run again (R), it goes on after the
    // files it finished.
    if (failed || left_out) return StepOutcome::kFailed;
    if (stopped || rs.esc_flag) return StepOutcome::kInterrupted;
    FileState done;
    done.call = &call;
    done.kept = kept;
    keep_progress(done, kDonePhase, nullptr, 0, LineDecision::kNone, 0);
    if (!kept.paths[0].empty()) dos::remove_file(frames_path(kept));
    return StepOutcome::kDone;
}

}  // namespace

StepOutcome run_contact_import(StepCall& call) { return run_import(call, kContacts); }

StepOutcome run_company_import(StepCall& call) { return run_import(call, kCompanies); }
