// The report state kept in the step's slot files beside the task file: a
// body of the run's values in a fixed order, read back only whole and only
// when it is the one the restart record names.
#include "reports/report_resume.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/output_records.h"
#include "reports/report_run.h"
#include "tasks/run_progress.h"
#include "tasks/steps/kept_state.h"

namespace {

// Packs a run's state into a sequence of bytes and unpacks it into a run built from the same
// layout. The body has two parts, the position and the values, so the position can be read without
// touching the run. find_kept_report comes first and fills run.kept; kept_report_copy must be
// asked before restore_kept_report, which uses the state up. keep_report_state then writes a new
// body at each progress point. The writer and the two readers share one order of items and must be
// changed together.
constexpr KeptMark kMark = {'P', 'M', 'R', 'E', 'P', 'O', 'R', 'T'};

// The body: what the walk and the output stand at, then the run's values.
void write_body(StateWriter& w, const ReportRun& run, const TaskRestart& restart, int64_t length, int copy) {
    // Step and resume key lead the body, so a state can be matched with the restart record before
    // anything else is used.
    w.raw(restart.step, sizeof restart.step);
    w.raw(restart.resume_key, sizeof restart.resume_key);
    w.text(run.kept.file_name);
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
        // The field and the accumulator count are not restored; the reader compares them with the
        // run's own to detect a different layout.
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
    // Stays below zero until a length is read, and a negative length never cuts the file back.
    int64_t length = -1;
    int copy = 1;
};

bool read_position(StateReader& r, KeptPosition& p) {
    r.raw(p.step, sizeof p.step);
    r.raw(p.resume_key, sizeof p.resume_key);
    p.file_name = r.text();
    p.length = r.get<int64_t>();
    p.copy = r.get<int32_t>();
    return r.ok && p.copy >= 1;
}

// Takes over where read_position stopped in the same reader. The layout, break entries, labels and
// summary must already be set up, because sizes are compared with them and not created here.
// Values go in as they are read, so a refusal leaves the run half changed.
bool read_values(StateReader& r, ReportRun& run) {
    if (r.get<int32_t>() != static_cast<int32_t>(run.kind)) return false;
    r.raw(run.values.today, sizeof run.values.today);
    // The last byte is forced to zero so that the kept bytes always end as text.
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
        // The count must agree before the totals are read, or each later item would be taken from
        // the wrong place.
        if (r.get<uint32_t>() != e.accumulators.size()) return false;
        for (BreakAccumulator& a : e.accumulators) r.raw(a.total, sizeof a.total);
    }
    if (r.get<uint32_t>() != run.labels.size()) return false;
    r.raw(run.labels.data(), run.labels.size());
    if ((r.get<uint8_t>() != 0) != (run.summary != nullptr)) return false;
    if (run.summary) {
        run.summary->count = r.get<int32_t>();
        // Entries 1 to count hold codes and entry 0 is the overflow, so with 150 entries the
        // highest count accepted is 149.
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
    // Bytes left over also refuse the state. The label limits are inclusive: with 3 labels across,
    // column 3 passes and column 4 does not.
    return r.at_end() && run.values.page_number >= 0 && p.line_count >= 0 &&
           p.label_column >= 0 && p.label_column <= p.labels_across && p.label_row >= 0 &&
           p.label_row <= p.lines_per_page;
}

}  // namespace

void find_kept_report(ReportRun& run, const StepCall& call) {
    KeptPlace& kept = run.kept;
    kept = KeptPlace();
    const OutputStepParams& params = *call.output;
    kept.file_name.assign(params.output_file, strnlen(params.output_file, sizeof params.output_file));
    const TaskRestart* restart = call.context->restart;
    name_kept_slots(kept.slots, call);
    // Without a slot path the run keeps no state, and the way the output opens is left as it was.
    if (kept.slots.paths[0].empty()) return;
    // A fresh start: what an earlier run kept is of no use any more.
    if (restart->resume_key[0] == '\0') {
        forget_kept_report(run);
        return;
    }
    const uint64_t stamp = stored_output_stamp(*restart);
    bool found = false;
    if (restart->resume_done == kResumeKeyDone && read_kept_state(kept.slots, kMark, *restart, &kept.state)) {
        StateReader r{kept.state};
        KeptPosition at;
        found = read_position(r, at) && std::memcmp(at.step, restart->step, sizeof at.step) == 0 &&
                std::memcmp(at.resume_key, restart->resume_key, kResumeKeySize) == 0;
        // The file goes on only where the step itself names it; an output
        // chosen again in the dialog may be another one.
        if (found && at.length >= 0 && params.output_device == kToFile && at.file_name == kept.file_name) {
            resume_report_output_at(at.length);
            kept.output_goes_on = true;
        } else {
            // The state is still used here for totals and page position; only the file is not cut
            // back, and new lines are added to it.
            append_report_output(true);
        }
    }
    if (!found) {
        // An empty state is the sign for "none" that kept_report_copy tests, so bytes of a refused
        // state must not stay.
        kept.state.clear();
        // A stamp of zero means that no state was named, so its absence gives no message.
        if (stamp != 0 && restart->resume_done == kResumeKeyDone)
            show_text_box("The place where the report stopped was not kept: it goes on at the end of its file");
        // Nothing kept to go on from: what the run before printed stays.
        append_report_output(true);
    }
}

int kept_report_copy(const ReportRun& run) {
    if (run.kept.state.empty()) return 1;
    StateReader r{run.kept.state};
    KeptPosition at;
    return read_position(r, at) ? at.copy : 1;
}

bool restore_kept_report(ReportRun& run) {
    StateReader r{run.kept.state};
    KeptPosition at;
    const bool ok = read_position(r, at) && read_values(r, run);
    // Cleared whether or not it fitted, so the state serves one copy only and kept_report_copy
    // answers 1 from here on.
    run.kept.state.clear();
    return ok;
}

bool keep_report_state(ReportRun& run, TaskRestart& restart, int copy) {
    // The held lines go out first so that the length taken below covers them; otherwise a resume
    // would cut off lines the state counts as printed.
    if (flush_report_output() != 0) return false;
    KeptPlace& kept = run.kept;
    // A run without slots still has its lines written out, and counts as kept.
    if (kept.slots.paths[0].empty()) return true;
    StateWriter w;
    write_body(w, run, restart, report_output_length(), copy);
    return keep_state_in_slot(kept.slots, kMark, restart, w.bytes);
}

void forget_kept_report(ReportRun& run) { forget_kept_slots(run.kept.slots); }
