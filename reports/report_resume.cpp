// The report state kept in two slot files beside the task file: written
// as a head (mark, stamp, length and check of the body) and a body of the
// run's values in a fixed order, read back only whole and only when it is
// the one the restart record names.
#include "reports/report_resume.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/dos/path_building.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "reports/report_run.h"
#include "tasks/run_progress.h"

namespace {

#pragma pack(push, 1)
struct KeptReportHead {
    char mark[8];            // "PMREPORT"
    uint16_t version;
    uint64_t stamp;          // as in the restart record that names this state
    uint32_t body_length;
    uint64_t body_check;     // FNV-1a of the body
};
#pragma pack(pop)
static_assert(sizeof(KeptReportHead) == 30);
static_assert(offsetof(KeptReportHead, stamp) == 10);
static_assert(offsetof(KeptReportHead, body_length) == 18);
static_assert(offsetof(KeptReportHead, body_check) == 22);

constexpr char kMark[8] = {'P', 'M', 'R', 'E', 'P', 'O', 'R', 'T'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kLargestBody = 64u << 20;

uint64_t fnv(const unsigned char* bytes, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A new stamp: never 0, and never one an earlier run may have left.
uint64_t new_stamp() {
    static std::mt19937_64 source{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
    uint64_t stamp = 0;
    while (stamp == 0) stamp = source();
    return stamp;
}

struct Writer {
    std::vector<unsigned char> bytes;
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    template <typename T>
    void put(T v) { raw(&v, sizeof v); }
};

struct Reader {
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    bool ok = true;
    void raw(void* p, size_t n) {
        if (!ok || bytes.size() - at < n) {
            ok = false;
            return;
        }
        std::memcpy(p, bytes.data() + at, n);
        at += n;
    }
    template <typename T>
    T get() {
        T v{};
        raw(&v, sizeof v);
        return v;
    }
};

// The body: what the walk and the output stand at, then the run's values.
void write_body(Writer& w, const ReportRun& run, const TaskRestart& restart, int64_t length, int copy) {
    w.raw(restart.step, sizeof restart.step);
    w.raw(restart.resume_key, sizeof restart.resume_key);
    w.raw(run.kept.file_name.c_str(), run.kept.file_name.size() + 1);
    w.put<int64_t>(length);
    w.put<int32_t>(copy);
    w.put<int32_t>(static_cast<int32_t>(run.kind));
    w.raw(run.values.today, sizeof run.values.today);
    w.put<int32_t>(run.values.page_number);
    w.put<double>(run.values.record_count);
    w.raw(run.values.address, sizeof run.values.address);
    w.put<int32_t>(run.page.line_count);
    w.put<int32_t>(run.page.label_column);
    w.put<int32_t>(run.page.label_row);
    w.put<uint8_t>(run.page.printed);
    w.put<uint8_t>(run.copy_printed);
    for (const CalcState& c : run.calcs) w.put<double>(c.value);
    for (const PromptSlot& p : run.layout.prompts.slots) w.raw(p.value, sizeof p.value);
    for (const BreakEntry& e : run.breaks.entries) {
        w.put<int32_t>(e.field);
        w.put<uint8_t>(e.open);
        w.raw(e.previous, sizeof e.previous);
        w.put<uint32_t>(static_cast<uint32_t>(e.accumulators.size()));
        for (const BreakAccumulator& a : e.accumulators) w.raw(a.total, sizeof a.total);
    }
    w.put<uint32_t>(static_cast<uint32_t>(run.labels.size()));
    w.raw(run.labels.data(), run.labels.size());
    w.put<uint8_t>(run.summary != nullptr);
    if (run.summary) {
        w.put<int32_t>(run.summary->count);
        for (const SummaryEntry& s : run.summary->entries) {
            w.raw(s.code, sizeof s.code);
            w.raw(s.counts, sizeof s.counts);
            w.raw(s.amounts, sizeof s.amounts);
        }
    }
    // The listing prints a contact it cannot read again from this buffer.
    w.raw(&run.contact, sizeof run.contact);
}

// Where the body says the walk and the output stood.
struct KeptPosition {
    char step[2] = {};
    char resume_key[kResumeKeySize] = {};
    std::string file_name;
    int64_t length = -1;
    int copy = 1;
};

bool read_position(Reader& r, KeptPosition& p) {
    r.raw(p.step, sizeof p.step);
    r.raw(p.resume_key, sizeof p.resume_key);
    while (r.ok) {
        const char c = r.get<char>();
        if (c == '\0') break;
        p.file_name += c;
    }
    p.length = r.get<int64_t>();
    p.copy = r.get<int32_t>();
    return r.ok && p.copy >= 1;
}

bool read_values(Reader& r, ReportRun& run) {
    if (r.get<int32_t>() != static_cast<int32_t>(run.kind)) return false;
    r.raw(run.values.today, sizeof run.values.today);
    run.values.today[sizeof run.values.today - 1] = '\0';
    run.values.page_number = r.get<int32_t>();
    run.values.record_count = r.get<double>();
    r.raw(run.values.address, sizeof run.values.address);
    run.page.line_count = r.get<int32_t>();
    run.page.label_column = r.get<int32_t>();
    run.page.label_row = r.get<int32_t>();
    run.page.printed = r.get<uint8_t>() != 0;
    run.copy_printed = r.get<uint8_t>() != 0;
    for (CalcState& c : run.calcs) c.value = r.get<double>();
    for (PromptSlot& p : run.layout.prompts.slots) {
        r.raw(p.value, sizeof p.value);
        p.value[sizeof p.value - 1] = '\0';
    }
    for (BreakEntry& e : run.breaks.entries) {
        if (r.get<int32_t>() != e.field) return false;
        e.open = r.get<uint8_t>() != 0;
        r.raw(e.previous, sizeof e.previous);
        if (r.get<uint32_t>() != e.accumulators.size()) return false;
        for (BreakAccumulator& a : e.accumulators) r.raw(a.total, sizeof a.total);
    }
    if (r.get<uint32_t>() != run.labels.size()) return false;
    r.raw(run.labels.data(), run.labels.size());
    if ((r.get<uint8_t>() != 0) != (run.summary != nullptr)) return false;
    if (run.summary) {
        run.summary->count = r.get<int32_t>();
        if (run.summary->count < 0 || run.summary->count >= kSummaryEntries) return false;
        for (SummaryEntry& s : run.summary->entries) {
            r.raw(s.code, sizeof s.code);
            r.raw(s.counts, sizeof s.counts);
            r.raw(s.amounts, sizeof s.amounts);
        }
    }
    r.raw(&run.contact, sizeof run.contact);
    // Only a state in range is printed from.
    const PageState& p = run.page;
    return r.ok && r.at == r.bytes.size() && run.values.page_number >= 0 && p.line_count >= 0 &&
           p.label_column >= 0 && p.label_column <= p.labels_across && p.label_row >= 0 &&
           p.label_row <= p.lines_per_page;
}

// A slot's body when it is whole and carries the stamp.
bool read_slot(const std::string& path, uint64_t stamp, std::vector<unsigned char>* body) {
    int error = 0;
    const int fd = dos::open_existing_block_file(path, &error);
    if (fd < 0) return false;
    KeptReportHead head{};
    bool ok = dos::read_block(fd, 0, &head, sizeof head) == static_cast<long>(sizeof head) &&
              std::memcmp(head.mark, kMark, sizeof kMark) == 0 && head.version == kVersion && head.stamp == stamp &&
              head.body_length <= kLargestBody;
    if (ok) {
        body->assign(head.body_length, 0);
        ok = dos::read_block(fd, sizeof head, body->data(), body->size()) == static_cast<long>(body->size()) &&
             fnv(body->data(), body->size()) == head.body_check;
    }
    dos::close_block_file(fd);
    return ok;
}

bool write_slot(const std::string& path, const std::string& like, uint64_t stamp, const std::vector<unsigned char>& body) {
    std::string reason;
    const int fd = dos::open_block_file_like(path, like, &reason);
    if (fd < 0) return false;
    KeptReportHead head{};
    std::memcpy(head.mark, kMark, sizeof kMark);
    head.version = kVersion;
    head.stamp = stamp;
    head.body_length = static_cast<uint32_t>(body.size());
    head.body_check = fnv(body.data(), body.size());
    std::vector<unsigned char> bytes(sizeof head + body.size());
    std::memcpy(bytes.data(), &head, sizeof head);
    std::memcpy(bytes.data() + sizeof head, body.data(), body.size());
    const bool ok = dos::write_block(fd, 0, bytes.data(), bytes.size(), false) == static_cast<long>(bytes.size()) &&
                    dos::truncate_block_file(fd, static_cast<long>(bytes.size()));
    dos::close_block_file(fd);
    return ok;
}

// The slots of the list: named for the task file and the list, beside it.
void name_slots(KeptPlace& kept, const StepCall& call) {
    const RunSettings& rs = run_settings();
    const char* task_file = call.context->company ? "CP7.DAT" : "P7.DAT";
    kept.like = join_path(rs.definitions_dir, task_file);
    const char* key = call.context->restart_key;
    uint64_t h = fnv(reinterpret_cast<const unsigned char*>(task_file), std::strlen(task_file));
    h = fnv(reinterpret_cast<const unsigned char*>(key), std::strlen(key), h);
    for (int slot = 0; slot < 2; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "R%07X.RS%d", static_cast<unsigned>(h & 0xFFFFFFF), slot + 1);
        kept.slots[slot] = join_path(rs.definitions_dir, name);
    }
}

}  // namespace

void find_kept_report(ReportRun& run, const StepCall& call) {
    KeptPlace& kept = run.kept;
    kept = KeptPlace();
    const OutputStepParams& params = *call.output;
    kept.file_name.assign(params.output_file, strnlen(params.output_file, sizeof params.output_file));
    const TaskRestart* restart = call.context->restart;
    if (restart == nullptr || call.context->restart_key == nullptr) return;
    name_slots(kept, call);
    // A fresh start: what an earlier run kept is of no use any more.
    if (restart->resume_key[0] == '\0') {
        forget_kept_report(run);
        return;
    }
    const uint64_t stamp = stored_output_stamp(*restart);
    bool found = false;
    for (int slot = 0; slot < 2 && !found && stamp != 0 && restart->resume_done == kResumeKeyDone; ++slot) {
        if (!read_slot(kept.slots[slot], stamp, &kept.state)) continue;
        Reader r{kept.state};
        KeptPosition at;
        found = read_position(r, at) && std::memcmp(at.step, restart->step, sizeof at.step) == 0 &&
                std::memcmp(at.resume_key, restart->resume_key, kResumeKeySize) == 0;
        if (!found) continue;
        kept.slot = slot;
        // The file goes on only where the step itself names it; an output
        // chosen again in the dialog may be another one.
        if (at.length >= 0 && params.output_device == kToFile && at.file_name == kept.file_name) {
            resume_report_output_at(at.length);
            kept.output_goes_on = true;
        }
    }
    if (!found) {
        kept.state.clear();
        if (stamp != 0 && restart->resume_done == kResumeKeyDone)
            show_text_box("The place where the report stopped was not kept: it goes on at the end of its file");
        // Nothing kept to go on from: what the run before printed stays.
        append_report_output(true);
    }
}

int kept_report_copy(const ReportRun& run) {
    if (run.kept.state.empty()) return 1;
    Reader r{run.kept.state};
    KeptPosition at;
    return read_position(r, at) ? at.copy : 1;
}

bool restore_kept_report(ReportRun& run) {
    Reader r{run.kept.state};
    KeptPosition at;
    const bool ok = read_position(r, at) && read_values(r, run);
    run.kept.state.clear();
    return ok;
}

bool keep_report_state(ReportRun& run, TaskRestart& restart, int copy) {
    if (flush_report_output() != 0) return false;
    KeptPlace& kept = run.kept;
    if (kept.slots[0].empty()) return true;
    Writer w;
    write_body(w, run, restart, report_output_length(), copy);
    const int slot = 1 - kept.slot;
    const uint64_t stamp = new_stamp();
    if (!write_slot(kept.slots[slot], kept.like, stamp, w.bytes)) return false;
    kept.slot = slot;
    store_output_stamp(restart, stamp);
    return true;
}

void forget_kept_report(ReportRun& run) {
    for (const std::string& path : run.kept.slots)
        if (!path.empty()) dos::remove_file(path);
}
