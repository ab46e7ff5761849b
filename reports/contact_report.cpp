// The contact REPORT: start (load, files, bindings, breaks), the walk of
// each copy with the per-record sequence of calculated fields, breaks,
// CONTACT, ACTIVITY and summary bands, the end of each copy, and the
// resume key kept when printing is stopped.
#include "reports/contact_report.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/files/file_error.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "reports/activity_summary.h"
#include "reports/band_interpreter.h"
#include "reports/page_output.h"
#include "reports/report_loader.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/steps/step_walk.h"

namespace {

constexpr char kNewestFirst = 'D';
constexpr char kNewestOnly = 'L';

// The files of the walk; the step opens all of them read-only.
struct ReportFiles {
    StepWalkFiles walk;
    StepFile codes;
    StepFile activities;
    StepFile companies;
    ~ReportFiles() {
        close_step_file(companies);
        close_step_file(activities);
        close_step_file(codes);
        close_step_walk(walk);
    }
};

struct ContactWalk {
    ReportRun& run;
    ReportFiles& files;
    OutputStepParams& params;
    const CompiledCondition& formula;
    bool activity_sorted;
    int sort_key_length;
};

bool has_band(const ReportRun& run, int band) { return band_code(run.layout.code, band) != nullptr; }

void bind_run(ReportRun& run, const FieldDictionary& contacts, const FieldDictionary* companies) {
    RecordFields& own = run.own;
    load_report_dictionary(own.dictionary, contacts);
    bind_no_values(own.refs, own.none);
    own.record = reinterpret_cast<unsigned char*>(&run.contact);
    own.country_offset = offsetof(ContactRecord, country);
    bind_contact_fields(own.refs, own.dictionary.fields, own.record, &run.activity);
    run.company_items = companies != nullptr && run_settings().company_file_in_use == 'Y';
    if (!run.company_items) return;
    RecordFields& co = run.company;
    load_report_dictionary(co.dictionary, *companies);
    bind_no_values(co.refs, co.none);
    co.record = reinterpret_cast<unsigned char*>(&run.company_record);
    co.country_offset = offsetof(CompanyRecord, country);
    bind_record_fields(co.refs, co.dictionary.fields, co.record);
}

bool open_files(ReportRun& run, ReportFiles& files, const char* sort_path) {
    const RunSettings& rs = run_settings();
    if (!open_step_file(files.walk.data, rs.data_dir, "P1.DAT", kModeReadOnly, "open p1.dat") ||
        !open_step_walk(files.walk, sort_path, kModeReadOnly) ||
        !open_step_file(files.codes, rs.data_dir, "P3.DAT", kModeReadOnly, "open p3.dat") ||
        !open_step_file(files.activities, rs.activity_dir, "P4.DAT", kModeReadOnly, "open p4.dat"))
        return false;
    if (run.company_items && !open_step_file(files.companies, rs.data_dir, "P2.DAT", kModeReadOnly, "open p2.dat"))
        return false;
    run.files.p3 = CodeFile{files.codes.handle, false, true};
    return true;
}

// Prints the activity of this row or the contact's activities; 1 when stopped.
int print_activity(ContactWalk& w) {
    ReportRun& run = w.run;
    if (has_band(run, kBandActSubtotal) && run.summary) add_to_activity_summary(*run.summary, run.activity);
    return run_band(run, kBandActivity);
}

int print_activities(ContactWalk& w) {
    ReportRun& run = w.run;
    const int p4 = w.files.activities.handle;
    const char order = w.params.activity_order;
    const bool backwards = order == kNewestFirst || order == kNewestOnly;
    KeyText start;
    start.add(run.contact.record_number, kRecordIdSize);
    if (backwards) start.add("999999");
    check_file_error("start", p4, start_read(p4, 0, start.c_str()));
    for (;;) {
        std::memset(&run.activity, 0, sizeof run.activity);
        const int16_t st = backwards ? read_backward(p4, 0, &run.activity, sizeof run.activity)
                                     : read_forward(p4, 0, &run.activity, sizeof run.activity);
        if (check_file_error(backwards ? "read backward" : "read forward", p4, st) != 0) break;
        if (std::memcmp(run.activity.record_number, run.contact.record_number, kRecordIdSize) != 0) break;
        if (!activity_passes_filter(run.activity, w.params, run.own.refs, w.formula, run.own.dictionary.fields))
            continue;
        if (print_activity(w) != 0) return 1;
        if (order == kNewestOnly) break;
    }
    return 0;
}

// The activity of an activity-sorted row: the last nine bytes of its sort
// key are its date and its sequence plus one.
bool read_row_activity(ContactWalk& w, const char* walk_key) {
    const int at = w.sort_key_length - kActivitySortPart;
    if (at < 0) return false;
    const auto sequence = static_cast<uint8_t>(static_cast<uint8_t>(walk_key[at + 8]) - 1);
    return read_activity(w.files.activities.handle, std::string_view(w.run.contact.record_number, kRecordIdSize),
                         std::string_view(walk_key + at, 8), sequence, w.run.activity) == 0;
}

// One selected record; 1 when a band run was stopped.
int print_record(ContactWalk& w, const char* walk_key) {
    ReportRun& run = w.run;
    if (run_settings().output.destination != kToScreen) show_step_progress(&run.contact);
    build_address_block(run.values.address, run.own.refs, run.own.dictionary.fields, run.own.record,
                        run.keep_field_37 ? 1 : 0, w.files.codes.handle, run.own.country_offset);
    std::memset(&run.activity, 0, sizeof run.activity);
    bool row_found = true;
    if (w.activity_sorted) {
        row_found = read_row_activity(w, walk_key);
        if (row_found && !activity_passes_filter(run.activity, w.params, run.own.refs, w.formula,
                                                 run.own.dictionary.fields))
            return 0;
    }
    if (row_found) {
        run.values.record_count += 1;
        evaluate_calc_fields(run.calcs, run.own.dictionary, run.own.refs);
        if (check_total_breaks(run, false) != 0 || check_subhead_breaks(run) != 0) return 1;
        if (run.layout.no_break && has_band(run, kBandDetail) &&
            run.page.lines_per_page - run.detail_lines < run.page.line_count && run_header(run) != 0)
            return 1;
        if (run_band(run, kBandDetail) != 0) return 1;
        if (!has_band(run, kBandActivity)) return 0;
        if (w.activity_sorted ? print_activity(w) != 0 : print_activities(w) != 0) return 1;
    }
    if (has_band(run, kBandActSubtotal) && has_band(run, kBandDetail) && run.summary)
        return print_activity_summary(run, kSummaryContact);
    return 0;
}

void start_copy(ReportRun& run) {
    run.values.record_count = 0;
    run.values.page_number = 0;
    run.page.line_count = kNoPageYet;
    run.page.label_column = 0;
    run.page.label_row = 0;
    run.page.printed = false;
    if (run.summary) clear_activity_summary(*run.summary);
}

// The end of a copy: every open group closed and TOTAL printed over
// record buffers that no longer match any group, then the last labels.
int end_copy(ReportRun& run) {
    std::memset(&run.contact, '~', sizeof run.contact);
    std::memset(&run.activity, '~', sizeof run.activity);
    const int stopped = check_total_breaks(run, true);
    if (stopped == 0 && flush_labels(run) != 0) return 1;
    reset_breaks(run);
    return stopped;
}

// One copy; 1 when printing was stopped.
int print_copy(ContactWalk& w, const TaskListHeader& header, const TaskRestart& restart) {
    ReportRun& run = w.run;
    const RunSettings& rs = run_settings();
    start_copy(run);
    const int walk = w.files.walk.walk();
    if (start_selection_scan(walk, header, restart.resume_key, kContactReportScan) == kWalkKeyOutsideSetup)
        return end_copy(run);
    char value[kWalkValueSize] = {};
    std::memcpy(value, header.start_key.start_value, strnlen(header.start_key.start_value, kWalkValueSize - 1));
    char key[kWalkKeySize + 1] = {};
    while (rs.esc_flag == 0 &&
           next_selected_record(w.files.walk.data.handle, walk, &run.contact, w.files.companies.handle,
                                run.company_items ? &run.company_record : nullptr, header, value, static_cast<int>(std::strlen(value)), key,
                                kContactReportScan)) {
        if (print_record(w, key) != 0) return 1;
    }
    if (rs.esc_flag) return 1;
    return end_copy(run);
}

}  // namespace

int run_contact_report(const char* sort_path, const CompiledCondition& formula, const TaskStep& step,
                       OutputStepParams& params, const FieldDictionary& contacts, const FieldDictionary* companies,
                       bool attended, TaskRestart& restart, const TaskListHeader& header, bool activity_sorted) {
    RunSettings& rs = run_settings();
    rs.esc_flag = 1;
    std::unique_ptr<ReportRun> run(new (std::nothrow) ReportRun());
    if (!run) {
        show_message_box(kMsgNoMemory);
        return kReportNotPrinted;
    }
    run->kind = ReportKind::kContact;
    run->attended = attended;
    bind_run(*run, contacts, companies);
    build_today_text(run->values.today);
    char code[7] = {};
    std::memcpy(code, step.parameter, sizeof step.parameter);
    char printer[7] = {}, file[31] = {};
    std::memcpy(printer, params.printer_code, sizeof params.printer_code);
    std::memcpy(file, params.output_file, sizeof params.output_file);
    ReportRequest request;
    request.code = code;
    request.output = {params.output_device, printer, file};
    if (!load_report_definition(*run, request)) {
        close_code_files(run->files);
        return kReportNotPrinted;
    }
    rs.esc_flag = 1;
    ReportFiles files;
    if (!open_files(*run, files, sort_path)) {
        end_report_output(*run);
        return kReportNotPrinted;
    }
    if (has_band(*run, kBandActSubtotal)) {
        run->summary.reset(new (std::nothrow) ActivitySummary());
        if (!run->summary) show_message_box(kMsgNoMemory);
    }
    setup_breaks(*run);
    if (run->layout.no_break && has_band(*run, kBandDetail)) run->detail_lines = count_band_lines(run->layout.code, kBandDetail);
    rs.esc_flag = 0;
    files.walk.key_path = files.walk.sort_walk() ? 0 : data_walk_key_path(header);
    ContactWalk w{*run, files, params, formula, activity_sorted,
                  activity_sorted ? plan_sort_key(header, contacts, true).key_length : 0};
    const int copies = params.copies > 1 ? params.copies : 1;
    int result = 0;
    for (int copy = 1; copy <= copies; ++copy) {
        if (print_copy(w, header, restart) != 0) {
            rs.esc_flag = 1;
            std::memset(restart.resume_key, 0, sizeof restart.resume_key);
            read_key(files.walk.walk(), restart.resume_key);
            result = kReportNotPrinted;
            break;
        }
        if (copy < copies) send_printer_string(kStringPageEnd);
    }
    end_report_output(*run);
    close_code_files(run->files);
    if (rs.output.destination == kToScreen) clear_area(4, 1, 20, 78);
    return result;
}
