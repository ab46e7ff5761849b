// The copies of a REPORT step and what every selected record goes through
// before its detail band; the step's own records and activities are the
// caller's worker.
#include "reports/report_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/output/report_output.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "reports/activity_summary.h"
#include "reports/band_interpreter.h"
#include "reports/page_output.h"
#include "reports/report_breaks.h"
#include "reports/report_loader.h"
#include "reports/report_resume.h"

namespace {

void start_copy(ReportRun& run) {
    run.values.record_count = 0;
    run.values.page_number = 0;
    run.page.line_count = kNoPageYet;
    run.page.label_column = 0;
    run.page.label_row = 0;
    run.page.printed = false;
    run.copy_printed = false;
    if (run.summary) clear_activity_summary(*run.summary);
}

// The end of a copy: every open group closed and TOTAL printed over
// record buffers that no longer match any group, then the last labels.
int end_copy(ReportRun& run) {
    if (run.kind == ReportKind::kListing) return run.copy_printed ? flush_labels(run) : 0;
    std::memset(run.own.record, '~', kRecordBufferSize);
    if (run.kind == ReportKind::kContact) {
        std::memset(&run.activity, '~', sizeof run.activity);
        run.activity_clear = false;
    }
    const int stopped = check_total_breaks(run, true);
    if (stopped == 0 && flush_labels(run) != 0) return 1;
    reset_breaks(run);
    return stopped;
}

bool to_screen() { return run_settings().output.destination == kToScreen; }

bool address_field(int field) { return field >= kFirstAddressLineField && field < kFirstActivityField; }

// Whether any band prints, or any break compares, a line of the address
// block: only then is it built for every record.
bool layout_uses_address(const ReportRun& run) {
    for (uint8_t field : run.layout.code.break_field)
        if (address_field(field)) return true;
    const BandCode& code = run.layout.code;
    const auto* at = reinterpret_cast<const unsigned char*>(&code) + kFirstCodeOffset;
    for (size_t n; (n = op_length(at, code_room(code, at))) != 0; at += n)
        if (is_field_op(at[0]) && at[0] < kCompanyOpShift && address_field(at[kOperandField])) return true;
    return false;
}

}  // namespace

bool report_keeps_progress(long done, long since) {
    return since >= std::clamp(done / 10, static_cast<long>(kReportProgressEvery), kReportProgressMost);
}

bool has_band(const ReportRun& run, int band) { return band_code(run.layout.code, band) != nullptr; }

bool report_attended(const TaskRunContext& context) {
    return context.ask != 0 && (context.header == nullptr || context.header->unattended != 'Y');
}

bool load_report(ReportRun& run, const StepCall& call, const char* code) {
    const OutputStepParams& params = *call.output;
    char named[sizeof call.step->parameter + 1] = {};
    std::memcpy(named, call.step->parameter, sizeof call.step->parameter);
    build_today_text(run.values.today);
    char printer[sizeof params.printer_code + 1] = {};
    std::memcpy(printer, params.printer_code, sizeof params.printer_code);
    char file[sizeof params.output_file + 1] = {};
    std::memcpy(file, params.output_file, sizeof params.output_file);
    find_kept_report(run, call);
    ReportRequest request;
    request.code = code != nullptr ? code : named;
    request.output = {params.output_device, printer, file};
    if (load_report_definition(run, request)) return true;
    // A report that stopped before its output opened leaves no way of
    // opening for the next step's output.
    resume_report_output_at(-1);
    append_report_output(false);
    close_code_files(run.files);
    return false;
}

void prepare_printing(ReportRun& run) {
    setup_breaks(run);
    run.uses_address = layout_uses_address(run);
    if (run.layout.no_break && has_band(run, kBandDetail))
        run.detail_lines = count_band_lines(run.layout.code, kBandDetail);
    run_settings().esc_flag = 0;
}

int start_detail(ReportRun& run) {
    run.values.record_count += 1;
    evaluate_calc_fields(run.calcs, run.own.dictionary, run.own.refs);
    if (check_total_breaks(run, false) != 0 || check_subhead_breaks(run) != 0) return 1;
    if (run.layout.no_break && has_band(run, kBandDetail) &&
        run.page.lines_per_page - run.detail_lines < run.page.line_count && run_header(run) != 0)
        return 1;
    return run_band(run, kBandDetail);
}

StepWalkForm report_walk_form(ListSide side, const ScanForm& scan) {
    return StepWalkForm{
        .side = side,
        .scan = scan,
        .key_question = kMsgReportKeyQuestion,
        .progress = WalkProgress::kKept,
        .progress_line = ProgressLine::kStep,
        .progress_every = kReportProgressEvery,
    };
}

StepOutcome print_copies(ReportRun& run, StepCall& call, const StepWalkForm& form, int copies,
                         const RecordWorker& work) {
    TaskRestart& restart = *call.context->restart;
    // A run resumed from its kept state goes on in its copy, later copies
    // from the start; without one every copy starts where it was cut off.
    const bool kept = !run.kept.state.empty();
    const int first = kept_report_copy(run);
    char resume_at[kResumeKeySize];
    std::memcpy(resume_at, restart.resume_key, sizeof resume_at);
    const char resume_done = restart.resume_done;
    const RecordWorker shown = [&](WalkedRecord& r) {
        if (!to_screen()) show_step_progress(r.record);
        // The bands stop a report with esc_flag set when the user broke it off.
        const RecordWork done = work(r);
        return done == RecordWork::kStop && run_settings().esc_flag ? RecordWork::kInterrupted : done;
    };
    struct Keeping {
        ReportRun& run;
        TaskRestart& restart;
        int copy;
        long done = 0;    // records looked at since the walk began
        long since = 0;   // of them, since the last keep
    } keeping{run, restart, first};
    int& copy = keeping.copy;
    StepWalkForm walk = form;
    walk.keep_state = [](void* context) {
        Keeping& k = *static_cast<Keeping*>(context);
        k.done += kReportProgressEvery;
        k.since += kReportProgressEvery;
        // Not a keep: the records since the last one are not marked done
        // yet. A keep writes the held lines out first.
        if (!report_keeps_progress(k.done, k.since)) return false;
        k.since = 0;
        return keep_report_state(k.run, k.restart, k.copy);
    };
    walk.state_context = &keeping;
    StepOutcome outcome = StepOutcome::kDone;
    const int count = copies > 1 ? copies : 1;
    for (; copy <= count; ++copy) {
        if (copy == first || !kept) {
            std::memcpy(restart.resume_key, resume_at, sizeof resume_at);
            restart.resume_done = resume_done;
        } else {
            std::memset(restart.resume_key, 0, sizeof restart.resume_key);
            restart.resume_done = 0;
        }
        start_copy(run);
        if (kept && copy == first && !restore_kept_report(run)) {
            show_text_box("The report's layout changed since the run stopped: its totals start again here");
            reset_breaks(run);
            start_copy(run);
            if (!run.labels.empty()) std::fill(run.labels.begin(), run.labels.end(), ' ');
        }
        outcome = walk_selection(call, walk, shown, run.own.record, kRecordBufferSize);
        if (outcome != StepOutcome::kDone) break;
        if (end_copy(run) != 0) {
            outcome = StepOutcome::kInterrupted;
            break;
        }
        if (copy < count && (run.kind != ReportKind::kListing || run.copy_printed)) send_printer_string(kStringPageEnd);
    }
    end_report_output(run);
    close_code_files(run.files);
    if (to_screen()) clear_area(4, 1, 20, 78);
    // A write that failed stops the report: never a report done.
    if (report_output_stopped()) return StepOutcome::kFailed;
    return outcome;
}
