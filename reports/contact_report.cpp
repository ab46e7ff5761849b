// The contact REPORT: start (load, files, bindings, breaks), one walk of
// the selection per copy with the per-record sequence of calculated
// fields, breaks, CONTACT, ACTIVITY and summary bands, and the end of each
// copy. The walk keeps the resume key of the contact being printed.
#include "reports/contact_report.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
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
#include "reports/report_walk.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/steps/step_walk.h"

namespace {

// Prints contacts through shared buffers in ReportRun: fields are bound once to run.contact,
// run.activity and run.company_record, and the records are then read or copied into those places.
// print_copies calls back for a walked contact, and print_record builds its address, clears or
// reads the activity, starts the detail and prints the activities. A 1 from any of these steps
// travels up as RecordWork::kStop. An activity-sorted run prints the one activity its row stands
// for, while other runs read through the contact's activities.
constexpr char kNewestFirst = 'D';
constexpr char kNewestOnly = 'L';

// The contact's company is read for the report's company fields.
const StepWalkForm kContactReportWalk = report_walk_form(ListSide::kContacts, ScanForm{.read_company = true});

// What print_record needs for the whole run. It holds references, so the run, the parameters and
// the formula have to outlive it; its destructor closes both files on every way out.
struct ContactPrint {
    ReportRun& run;
    StepFile codes;
    StepFile activities;
    OutputStepParams& params;
    const CompiledCondition& formula;
    bool activity_sorted = false;
    int sort_key_length = 0;
    ~ContactPrint() {
        close_step_file(activities);
        close_step_file(codes);
    }
};

void bind_run(ReportRun& run, const FieldDictionary& contacts, const FieldDictionary* companies) {
    RecordFields& own = run.own;
    load_report_dictionary(own.dictionary, contacts);
    bind_no_values(own.refs, own.none);
    own.record = reinterpret_cast<unsigned char*>(&run.contact);
    own.country_offset = offsetof(ContactRecord, country);
    // The activity buffer is bound along with the contact, so activities have to be read into
    // run.activity itself for the bands to show them.
    bind_contact_fields(own.refs, own.dictionary.fields, own.record, &run.activity);
    // Company fields need both a company dictionary and the setting; without them run.company
    // stays unbound and the walk's callback copies no company.
    run.company_items = companies != nullptr && run_settings().company_file_in_use == 'Y';
    if (!run.company_items) return;
    RecordFields& co = run.company;
    load_report_dictionary(co.dictionary, *companies);
    bind_no_values(co.refs, co.none);
    co.record = reinterpret_cast<unsigned char*>(&run.company_record);
    co.country_offset = offsetof(CompanyRecord, country);
    bind_record_fields(co.refs, co.dictionary.fields, co.record);
}

bool open_files(ContactPrint& p) {
    const RunSettings& rs = run_settings();
    if (!open_step_file(p.codes, rs.data_dir, "P3.DAT", kModeReadOnly, "open p3.dat") ||
        !open_step_file(p.activities, rs.activity_dir, "P4.DAT", kModeReadOnly, "open p4.dat"))
        return false;
    // The run borrows this handle: marked as tried it is not opened again, and marked as not owned
    // it is left for ContactPrint to close.
    p.run.files.p3 = CodeFile{p.codes.handle, false, true};
    return true;
}

int print_activity(ReportRun& run) {
    // Counted before the band prints, so the summary includes this activity even when the band
    // stops the run.
    if (run.summary) add_to_activity_summary(*run.summary, run.activity);
    return run_band(run, kBandActivity);
}

// The activity of an activity-sorted row: the last nine bytes of its sort
// key are its date and its sequence plus one.
bool read_row_activity(ContactPrint& p, const char* walk_key) {
    p.run.activity_clear = false;
    // With a key of 30 bytes the date starts at 21 and the sequence byte is at 29. A key shorter
    // than the activity part cannot name an activity.
    const int at = p.sort_key_length - kActivitySortPart;
    if (at < 0) return false;
    // A key byte of 1 stands for sequence 0. The inner cast keeps bytes above 127 from turning
    // negative where char is signed.
    const auto sequence = static_cast<uint8_t>(static_cast<uint8_t>(walk_key[at + 8]) - 1);
    return read_activity(p.activities.handle, std::string_view(p.run.contact.record_number, kRecordIdSize),
                         std::string_view(walk_key + at, 8), sequence, p.run.activity) == 0;
}

// One selected record; 1 when a band run was stopped.
int print_record(ContactPrint& p, const char* walk_key) {
    ReportRun& run = p.run;
    if (run.uses_address)
        build_address_block(run.values.address, run.own.refs, run.own.dictionary.fields, run.own.record,
                            run.keep_field_37 ? 1 : 0, p.codes.handle, run.own.country_offset);
    // Zeroed only when something wrote it: most reports read no activity.
    if (!run.activity_clear) {
        std::memset(&run.activity, 0, sizeof run.activity);
        run.activity_clear = true;
    }
    bool row_found = true;
    if (p.activity_sorted) {
        row_found = read_row_activity(p, walk_key);
        // A row whose activity fails the conditions is left before start_detail, so it prints
        // nothing.
        if (row_found &&
            !activity_passes_filter(run.activity, p.params, run.own.refs, p.formula, run.own.dictionary.fields))
            return 0;
    }
    if (row_found) {
        if (start_detail(run) != 0) return 1;
        if (!has_band(run, kBandActivity)) return 0;
        // A sorted row already has its activity in the buffer; otherwise the contact's activities
        // are read and filtered one by one.
        if (p.activity_sorted ? print_activity(run) != 0
                             : print_contact_activities(run, p.activities.handle, p.params, p.formula, print_activity) != 0)
            return 1;
    }
    // Comes after the activities, because print_activity adds them to the summary as they print.
    if (run.summary && has_band(run, kBandDetail)) return print_activity_summary(run, kSummaryContact);
    return 0;
}

}  // namespace

// Starts on key path 0 at the contact's number and reads on until the file ends or another
// contact's activity turns up. An activity that fails the conditions is passed over without ending
// the loop.
int print_contact_activities(ReportRun& run, int p4, OutputStepParams& params, const CompiledCondition& formula,
                             int (*print)(ReportRun& run)) {
    const char order = params.activity_order;
    const bool backwards = order == kNewestFirst || order == kNewestOnly;
    // Tells print_record to zero the buffer before the next contact, even if no activity is found
    // here.
    run.activity_clear = false;
    KeyText start;
    start.add(run.contact.record_number, kRecordIdSize);
    // The suffix puts the start behind the contact's activities, so that reading backward meets
    // the newest first.
    if (backwards) start.add("999999");
    check_file_error("start", p4, start_read(p4, 0, start.c_str()));
    for (;;) {
        // Bytes that a read does not fill then hold zero instead of the previous activity's data.
        std::memset(&run.activity, 0, sizeof run.activity);
        const int16_t st = backwards ? read_backward(p4, 0, &run.activity, sizeof run.activity)
                                     : read_forward(p4, 0, &run.activity, sizeof run.activity);
        if (check_file_error(backwards ? "read backward" : "read forward", p4, st) != 0) break;
        if (std::memcmp(run.activity.record_number, run.contact.record_number, kRecordIdSize) != 0) break;
        if (!activity_passes_filter(run.activity, params, run.own.refs, formula, run.own.dictionary.fields))
            continue;
        if (print(run) != 0) return 1;
        // Reached only after an activity has passed and printed, so 'L' gives the newest one that
        // meets the conditions, not simply the newest.
        if (order == kNewestOnly) break;
    }
    return 0;
}

StepOutcome run_contact_report(StepCall& call) {
    TaskRunContext& ctx = *call.context;
    if (ctx.contacts == nullptr || call.output == nullptr) return StepOutcome::kFailed;
    std::unique_ptr<ReportRun> run(new (std::nothrow) ReportRun());
    if (!run) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    run->kind = ReportKind::kContact;
    run->attended = report_attended(ctx);
    bind_run(*run, *ctx.contacts, ctx.companies);
    OutputStepParams& params = *call.output;
    if (!load_report(*run, call)) return StepOutcome::kFailed;
    // A condition that ends at once stands in when the step has no formula. It is declared before
    // p because p keeps a reference to it.
    CompiledCondition every{};
    every.code[0] = kCodeEnd;
    ContactPrint p{*run, {}, {}, params, call.formula ? *call.formula : every};
    if (!open_files(p)) {
        // Once the report is loaded, leaving early also has to end its output.
        end_report_output(*run);
        return StepOutcome::kFailed;
    }
    p.activity_sorted = call.order == SortOrder::kByActivity;
    // The key is planned again only for its length, from which read_row_activity finds the date
    // and sequence.
    if (p.activity_sorted) p.sort_key_length = plan_sort_key(*ctx.header, *ctx.contacts, true).key_length;
    if (has_band(*run, kBandActSubtotal)) {
        run->summary.reset(new (std::nothrow) ActivitySummary());
        // The report still prints without the memory, since the uses of the summary test the
        // pointer first.
        if (!run->summary) show_message_box(kMsgNoMemory);
    }
    prepare_printing(*run);
    const StepOutcome outcome = print_copies(*run, call, kContactReportWalk, params.copies, [&](WalkedRecord& r) {
        if (run->company_items) {
            // A contact without a company gets a zeroed record, or the previous contact's company
            // would print again.
            if (r.company != nullptr) std::memcpy(&run->company_record, r.company, sizeof run->company_record);
            else std::memset(&run->company_record, 0, sizeof run->company_record);
        }
        return print_record(p, r.walk_key) != 0 ? RecordWork::kStop : RecordWork::kLeft;
    });
    return outcome;
}
