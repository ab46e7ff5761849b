// A letter step's place in its file: a body of the step, the resume key it
// was kept at, the file's name and length, the letter count, the page-end
// flag and the letter loaded last, in the step's kept-state slots.
#include "letters/letter_resume.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "lib/records/record_text.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/plain_file.h"
#include "tasks/run_progress.h"
#include "tasks/steps/step_walk.h"

namespace {

constexpr KeptMark kMark = {'P', 'M', 'L', 'E', 'T', 'T', 'E', 'R'};

struct KeptPlace {
    char step[2] = {};
    char resume_key[kResumeKeySize] = {};
    std::string file_name;
    int64_t length = -1;
    int32_t letter_count = 0;
    bool printed_one = false;
    char current[7] = {};
    // Kept before the output opened: the file is cut back to `length` and
    // opened as at the start, its opening strings sent again.
    bool before_opening = false;
};

void write_place(StateWriter& w, const KeptPlace& p) {
    w.raw(p.step, sizeof p.step);
    w.raw(p.resume_key, sizeof p.resume_key);
    w.text(p.file_name);
    w.put<int64_t>(p.length);
    w.put<int32_t>(p.letter_count);
    w.put<uint8_t>(p.printed_one ? 1 : 0);
    w.raw(p.current, sizeof p.current);
    w.put<uint8_t>(p.before_opening ? 1 : 0);
}

bool read_place(const std::vector<unsigned char>& body, KeptPlace& p) {
    StateReader r{body};
    r.raw(p.step, sizeof p.step);
    r.raw(p.resume_key, sizeof p.resume_key);
    p.file_name = r.text();
    p.length = r.get<int64_t>();
    p.letter_count = r.get<int32_t>();
    p.printed_one = r.get<uint8_t>() != 0;
    r.raw(p.current, sizeof p.current);
    p.current[sizeof p.current - 1] = '\0';
    p.before_opening = r.get<uint8_t>() != 0;
    return r.at_end() && p.length >= 0 && p.letter_count >= 0;
}

bool keep(LetterResume& kept, TaskRestart& restart, int32_t letter_count, bool printed_one, const char* current,
          int64_t before_opening = -1) {
    KeptPlace p;
    std::memcpy(p.step, restart.step, sizeof p.step);
    std::memcpy(p.resume_key, restart.resume_key, sizeof p.resume_key);
    p.file_name = kept.file_name;
    p.before_opening = before_opening >= 0;
    p.length = p.before_opening ? before_opening : report_output_length();
    if (p.length < 0) return false;
    p.letter_count = letter_count;
    p.printed_one = printed_one;
    std::snprintf(p.current, sizeof p.current, "%s", current != nullptr ? current : "");
    StateWriter w;
    write_place(w, p);
    return keep_state_in_slot(kept.slots, kMark, restart, w.bytes);
}

// The bytes the output file holds before the step opens it: what an
// appending output keeps, nothing of a replaced one.
int64_t length_before_opening(const LetterResume& kept) {
    char name[sizeof RunSettings{}.output.file_name + 1];
    bool append = false;
    report_file_target(kept.file_name.c_str(), static_cast<int>(kept.file_name.size()), name, sizeof name, &append);
    if (!append) return 0;
    int error = 0;
    const int fd = dos::open_existing_block_file(name, &error);
    if (fd < 0) return 0;
    const long length = dos::block_file_length(fd);
    dos::close_block_file(fd);
    return length > 0 ? length : 0;
}

// Cuts the file back to what it held before the step first opened it.
bool cut_back_to(const LetterResume& kept, int64_t length) {
    char name[sizeof RunSettings{}.output.file_name + 1];
    bool append = false;
    report_file_target(kept.file_name.c_str(), static_cast<int>(kept.file_name.size()), name, sizeof name, &append);
    int error = 0;
    const int fd = dos::open_existing_block_file(name, &error);
    if (fd < 0) return error == ENOENT;
    const bool cut = dos::block_file_length(fd) < length || dos::truncate_block_file(fd, static_cast<long>(length));
    dos::close_block_file(fd);
    return cut;
}

}  // namespace

void find_kept_letters(LetterResume& kept, StepCall& call) {
    kept = LetterResume();
    const RunSettings& rs = run_settings();
    kept.file_name = std::string(field_text(rs.output.file_name, sizeof rs.output.file_name));
    name_kept_slots(kept.slots, call);
    kept.keeps = !kept.slots.paths[0].empty() && rs.output.destination == kToFile;
    if (!kept.keeps) return;
    const TaskRestart& restart = *call.context->restart;
    InFlight in_flight;
    if (restart.resume_key[0] == '\0' && stored_output_stamp(restart) == 0 && !in_flight_of(restart, &in_flight)) {
        // A fresh start: what an earlier run kept is of no use any more.
        // What the file holds now is kept before it opens, so that a kill
        // before the step's start is kept does not print that start twice.
        forget_kept_slots(kept.slots);
        if (keep(kept, *call.context->restart, 0, false, nullptr, length_before_opening(kept)))
            write_step_restart(call);
        return;
    }
    std::vector<unsigned char> body;
    KeptPlace p;
    if (read_kept_state(kept.slots, kMark, restart, &body) && read_place(body, p) &&
        std::memcmp(p.step, restart.step, sizeof p.step) == 0 &&
        std::memcmp(p.resume_key, restart.resume_key, kResumeKeySize) == 0 && p.file_name == kept.file_name) {
        if (p.before_opening) {
            // Killed before its start was kept: it starts again from there.
            if (cut_back_to(kept, p.length)) return;
        }
        resume_report_output_at(p.length);
        kept.goes_on = true;
        kept.letter_count = p.letter_count;
        kept.printed_one = p.printed_one;
        std::memcpy(kept.current, p.current, sizeof kept.current);
        return;
    }
    // Nothing kept to go on from: what the run before printed stays.
    append_report_output(true);
}

void keep_letters_start(LetterResume& kept, StepCall& call) {
    if (!kept.keeps || kept.goes_on) return;
    if (keep(kept, *call.context->restart, 0, false, nullptr)) write_step_restart(call);
}

bool keep_letters_place(LetterResume& kept, TaskRestart& restart, int32_t letter_count, bool printed_one,
                        const char* current) {
    if (!kept.keeps) return true;
    return keep(kept, restart, letter_count, printed_one, current);
}
