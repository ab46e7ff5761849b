// The CONTACTS listing: the MASTER definition's HEADER and COMPANY bands
// per company, then its contacts read by the contact file's company-number
// key and its activities read newest first by the activity file's company
// key, each activity a five-line block with its notes.
#include "reports/contacts_listing.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/dates/display_formats.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/settings_records.h"
#include "reports/band_interpreter.h"
#include "reports/company_address.h"
#include "reports/report_loader.h"
#include "reports/page_output.h"
#include "reports/report_walk.h"
#include "tasks/selection/sort_key.h"
#include "tasks/steps/step_walk.h"

namespace {

// Lists a company in two passes, its contacts and then its activities, both writing through
// put_report_line and counting lines in run.page. A task run reaches print_company through
// print_copies for the selected companies, while the desk calls it once for the company it was
// given. Listing carries the files, the code filter and the parameters between the steps, and its
// destructor closes the files. The company, contact and activity are held in the run's single
// buffers, so each read replaces the record before it. A return of 1 means stop and is passed
// straight up.
constexpr int kBlockLines = 5;
constexpr size_t kListedNoteWidth = 78;

const StepWalkForm kListingWalk = report_walk_form(ListSide::kCompanies);

std::string trimmed(const char* field, size_t width) { return std::string(field_text(field, width)); }

// Refers to the run and the parameters without owning them, so both have to be declared before it
// and outlive it.
struct Listing {
    Listing(ReportRun& r, const ContactsStepParams& p) : run(r), params(p) {}
    ReportRun& run;
    const ContactsStepParams& params;
    std::vector<std::string> codes;      // the listed codes, trailing blanks removed
    StepFile code_file;
    StepFile contacts;
    StepFile activities;
    int company_key = 0;                 // the contact file's company-number key path
    ~Listing() {
        close_step_file(activities);
        close_step_file(contacts);
        close_step_file(code_file);
    }
};

// One line of the listing's own, cut and trimmed as band lines are.
int listing_line(ReportRun& run, std::string text) {
    // The cut comes before the trimming, so blanks left at the end by the cut are removed too.
    if (text.size() > static_cast<size_t>(kPrintedLineWidth)) text.resize(kPrintedLineWidth);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (put_report_line(run, text.c_str()) != 0) {
        // A failed write raises the escape flag as well as returning 1.
        run_settings().esc_flag = 1;
        return 1;
    }
    // Counted only after a successful write; the page checks depend on this count.
    ++run.page.line_count;
    return 0;
}

// With 60 lines per page the header runs once 60 lines are counted, just before the next line
// would be written.
int header_when_full(ReportRun& run) {
    return run.page.line_count >= run.page.lines_per_page ? run_header(run) : 0;
}

// The description of a code (20 characters as stored), or `missing`.
std::string description(const Listing& l, char table, const char* code, size_t width, const std::string& missing) {
    // A blank code gives an empty text, so `missing` shows only for a code that is filled in but
    // cannot be read.
    if (field_is_blank(code, width)) return "";
    CodeRecord r{};
    if (read_code(l.code_file.handle, table, field_text(code, width), r) != 0) return missing;
    // The length is given because the stored text need not end in a zero; padding stays, and the
    // caller's format sets the width.
    return std::string(r.description, sizeof r.description);
}

std::string shown_date(const char* date) {
    // The stored date has no room for a terminator, so its eight characters are copied into a
    // zeroed array of nine.
    char d[9] = {};
    std::memcpy(d, date, 8);
    return format_date(d);
}

std::string shown_phone(const char* phone) {
    // As with dates, the extra zeroed byte ends the 20 stored characters.
    char p[21] = {};
    std::memcpy(p, phone, 20);
    return format_phone(p);
}

// The five lines of an activity.
int print_activity_block(Listing& l, const std::string& name) {
    ReportRun& run = l.run;
    const ActivityRecord& a = run.activity;
    if (run.page.line_count + kBlockLines >= run.page.lines_per_page && run_header(run) != 0) return 1;
    double amount = 0;
    // Copying the bytes reads the amount without relying on how the record aligns it.
    std::memcpy(&amount, &a.amount, sizeof amount);
    // An unknown activity code shows as 18 question marks, the width of its column; the other
    // three descriptions are left blank when not found.
    const std::string code_text = description(l, '0', a.activity_code, 3, std::string(18, '?'));
    const std::string follow_text = description(l, '1', a.follow_up_code, 3, "");
    const std::string rep_text = description(l, '2', a.account_rep, 3, "");
    const std::string by_text = description(l, '2', a.completed_by, 3, "");
    // The texts are built before any line is written. Precisions such as %3.3s are needed as well
    // as widths: they stop the reading at the end of record fields that have no terminator.
    const std::string lines[kBlockLines] = {
        std::string(78, '-'),
        format_text("  Contact Name: %20.20s Phone: %s", name.c_str(), shown_phone(run.contact.phone).c_str()),
        format_text("      Activity: %s Code: %3.3s %18.18s Amount: %s", shown_date(a.activity_date).c_str(),
                  a.activity_code, code_text.c_str(), format_number(7, 2, amount)),
        format_text("  Follow-up On: %s Code: %3.3s %20.20s  Rep: %3.3s %13.13s", shown_date(a.follow_up_date).c_str(),
                  a.follow_up_code, follow_text.c_str(), a.account_rep, rep_text.c_str()),
        format_text("  Completed On: %s%23s Completed By: %3.3s %13.13s", shown_date(a.completed_on).c_str(), "",
                  a.completed_by, by_text.c_str()),
    };
    for (const std::string& line : lines)
        if (listing_line(run, line) != 0) return 1;
    return 0;
}

// The block and the activity's notes: a run of blank lines prints as one
// empty line, leading ones not at all; a full page repeats the block.
int print_activity_with_notes(Listing& l, const std::string& name) {
    ReportRun& run = l.run;
    if (print_activity_block(l, name) != 0) return 1;
    // Tells whether the last note line printed had text. Notes of blank, A, blank, blank, B print
    // as A, one empty line, B.
    bool printed_text = false;
    for (int i = 0; i < kNoteLines; ++i) {
        std::string_view note = note_line(run.activity, i);
        while (!note.empty() && note.back() == ' ') note.remove_suffix(1);
        if (note.empty() && !printed_text) continue;
        // On a full page the block's own page check is also true, so the header prints first, then
        // the five lines, then this note line.
        if (run.page.line_count >= run.page.lines_per_page && print_activity_block(l, name) != 0) return 1;
        // The note is cut to the width of the dashed line that opens the block.
        if (listing_line(run, std::string(note.substr(0, kListedNoteWidth))) != 0) return 1;
        printed_text = !note.empty();
    }
    return 0;
}

// An empty list lets every activity through. The codes were trimmed in prepare_listing, so the
// comparison covers only the characters that were filled in.
bool listed_code(const Listing& l, const char* code) {
    if (l.codes.empty()) return true;
    for (const std::string& c : l.codes)
        if (std::memcmp(code, c.data(), c.size()) == 0) return true;
    return false;
}

// Starts at the company's number and reads until the file ends or a contact of another company
// comes up. A company without contacts prints no lines here.
int print_contacts(Listing& l, const char* number) {
    ReportRun& run = l.run;
    const int p1 = l.contacts.handle;
    check_file_error("start", p1, start_read(p1, static_cast<int16_t>(l.company_key), number));
    for (;;) {
        if (check_file_error("read forward", p1, read_forward(p1, 0, &run.contact, sizeof run.contact)) != 0) break;
        if (std::memcmp(run.contact.company_number, number, kRecordIdSize) != 0) break;
        // Checked before the line is written, so a contact never goes onto a page that is already
        // full.
        if (header_when_full(run) != 0) return 1;
        const std::string line = format_text(" %35.35s %s %30.30s", format_listing_contact_name(run.contact).c_str(),
                                           shown_phone(run.contact.phone).c_str(), run.contact.job_title);
        if (listing_line(run, line) != 0) return 1;
    }
    // Contacts that just filled the page get the next header here, before the activities begin.
    return header_when_full(run);
}

// Reads the company's activities backward by date and prints those in the date range whose code is
// listed.
int print_activities(Listing& l, const char* number) {
    ReportRun& run = l.run;
    const int p4 = l.activities.handle;
    const int p1 = l.contacts.handle;
    // Key path 1 is the company key; the added nines place the start behind the company's newest
    // activity.
    check_file_error("start", p4, start_read(p4, 1, KeyText().add(number, kRecordIdSize).add("9999").c_str()));
    for (;;) {
        // Cleared before each read, so nothing of the previous activity remains where a read fills
        // less than the record.
        std::memset(&run.activity, 0, sizeof run.activity);
        if (check_file_error("read backward", p4, read_backward(p4, 0, &run.activity, sizeof run.activity)) != 0)
            break;
        const ActivityRecord& a = run.activity;
        if (std::memcmp(a.company_number, number, kRecordIdSize) != 0) break;
        // Dates run from new to old, so one after the range is skipped because older ones may
        // still fit, while the first one before the range ends the loop. This needs stored dates
        // whose byte order is their date order.
        if (std::memcmp(a.activity_date, l.params.to_date, 8) > 0) continue;
        if (std::memcmp(a.activity_date, l.params.from_date, 8) < 0) break;
        if (!listed_code(l, a.activity_code)) continue;
        // A missing contact leaves the contact buffer as it was.
        read_record(p1, KeyText().add(a.record_number, kRecordIdSize).c_str(), &run.contact, sizeof run.contact);
        if (print_activity_with_notes(l, format_listing_contact_name(run.contact)) != 0) return 1;
    }
    return 0;
}

// One company; 1 when a band or the output stopped. The desk's report goes
// on to the contacts whatever its company band did.
int print_company(Listing& l, const CompanyAddressView& address, bool company_band_stops = true) {
    ReportRun& run = l.run;
    run.copy_printed = true;
    // A terminated copy, since the number serves as a search key as well as in the comparisons.
    char number[kRecordIdSize + 1] = {};
    std::memcpy(number, run.company_record.company_number, kRecordIdSize);
    // Filled before the company band runs, so that the band finds this company's address.
    if (run.uses_address)
        build_company_address_block(run.values.address, address, run.own.record, l.code_file.handle);
    run.values.record_count += 1;
    if (run.layout.no_break && run.page.line_count > run.page.lines_per_page && run_header(run) != 0) return 1;
    // A report without this band still lists the contacts and activities.
    if (has_band(run, kBandDetail) && run_band(run, kBandDetail) != 0 && company_band_stops) return 1;
    // The passes cannot be interleaved: both use the contact file's handle and the run's one
    // contact buffer.
    if (print_contacts(l, number) != 0) return 1;
    return print_activities(l, number);
}

// The code file is the caller's when it hands one over.
bool open_files(Listing& l, int code_handle = 0) {
    const RunSettings& rs = run_settings();
    // Marked as not owned, so the listing uses the handle without taking over its closing.
    if (code_handle != 0) l.code_file = StepFile{.handle = code_handle, .owned = false};
    // The opens stop at the first failure; files already open are then closed by the Listing's
    // destructor.
    if ((code_handle == 0 && !open_step_file(l.code_file, rs.data_dir, "P3.DAT", kModeReadOnly, "open p3.dat")) ||
        !open_step_file(l.contacts, rs.data_dir, "P1.DAT", kModeReadOnly, "open p1.dat") ||
        !open_step_file(l.activities, rs.activity_dir, "P4.DAT", kModeReadOnly, "open p4.dat"))
        return false;
    // Lends the same handle to the run, so code_file_p3 returns it without opening the file a
    // second time.
    l.run.files.p3 = CodeFile{l.code_file.handle, false, true};
    // The contacts' key set-up names the company-number key path.
    StepFile volume;
    if (!open_step_file(volume, nullptr, "VOLUME.SYS", kModeReadOnly, "open VOLUME.SYS")) return false;
    KeySetup setup{};
    // The set-up is looked up by the contact kind and the name of the database in use.
    const KeyText key = volume_key(kContactKeySetupKind, field_text(rs.database_name, kDatabaseNameSize));
    check_file_error("read VOL", volume.handle, read_record(volume.handle, key.c_str(), &setup, sizeof setup));
    close_step_file(volume);
    // The key path is taken from the count in the set-up, not from a fixed number, so it follows
    // the database's own definition.
    l.company_key = setup.key_count;
    return true;
}

// The listing's run over the company dictionary, with the codes it lists.
void prepare_listing(Listing& l, const FieldDictionary& companies) {
    ReportRun& run = l.run;
    // Blank slots are dropped, so parameters with no codes at all give the empty list that
    // listed_code takes as no restriction.
    for (const auto& code : l.params.activity_codes)
        if (!field_is_blank(code, sizeof code)) l.codes.emplace_back(field_text(code, sizeof code));
    run.kind = ReportKind::kListing;
    load_report_dictionary(run.own.dictionary, companies);
    bind_no_values(run.own.refs, run.own.none);
    // The bands read the company from this buffer, so it has to hold the company before
    // print_company is called.
    run.own.record = reinterpret_cast<unsigned char*>(&run.company_record);
    run.own.country_offset = offsetof(CompanyRecord, country);
    bind_record_fields(run.own.refs, run.own.dictionary.fields, run.own.record);
}

}  // namespace

std::string format_listing_contact_name(const ContactRecord& c) {
    // Tests first name, the one byte after it and last name as a single stretch, so the three have
    // to stay next to each other in the record.
    if (field_is_blank(c.first_name, sizeof c.first_name + 1 + sizeof c.last_name)) {
        std::string s = "Sir/Madam";
        s.resize(30, ' ');
        return s;
    }
    std::string s = trimmed(c.prefix, sizeof c.prefix) + " " + trimmed(c.first_name, sizeof c.first_name);
    if (c.middle_initial == ' ' || c.middle_initial == '\0') s += ' ';
    else s += format_text(" %c. ", c.middle_initial);
    s += trimmed(c.last_name, sizeof c.last_name);
    s.resize(50, ' ');
    return s;
}

StepOutcome run_company_activity_listing(StepCall& call) {
    TaskRunContext& ctx = *call.context;
    if (ctx.companies == nullptr || call.output == nullptr) return StepOutcome::kFailed;
    std::unique_ptr<ReportRun> run(new (std::nothrow) ReportRun());
    std::unique_ptr<CompanyAddressView> address(new (std::nothrow) CompanyAddressView());
    std::unique_ptr<ContactsStepParams> params(new (std::nothrow) ContactsStepParams());
    if (!run || !address || !params) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    // The step's output parameters are taken byte for byte as listing parameters, so the two
    // layouts have to agree. The copy comes before prepare_listing, which reads the activity codes
    // from it.
    std::memcpy(params.get(), call.output, sizeof *params);
    Listing l(*run, *params);
    prepare_listing(l, *ctx.companies);
    run->attended = report_attended(ctx);
    // The report code is fixed here and does not come from the step's parameters.
    if (!load_report(*run, call, kListingReportCode)) return StepOutcome::kFailed;
    if (!open_files(l)) {
        end_report_output(*run);
        return StepOutcome::kFailed;
    }
    // Copies the company bindings, so it has to follow prepare_listing.
    build_company_address_view(*address, run->own, kListingFields);
    prepare_printing(*run);
    return print_copies(*run, call, kListingWalk, params->copies, [&](WalkedRecord&) {
        return print_company(l, *address) != 0 ? RecordWork::kStop : RecordWork::kLeft;
    });
}

// Runs the listing for one company without a selection walk or copies, so it sets up here what the
// task run gets from its step call. Returns false when the listing could not start or was stopped.
bool print_company_listing(const CompanyRecord& company, const FieldDictionary& companies,
                           const ContactsStepParams& params, const DeskListing& desk) {
    std::unique_ptr<ReportRun> run(new (std::nothrow) ReportRun());
    std::unique_ptr<CompanyAddressView> address(new (std::nothrow) CompanyAddressView());
    if (!run || !address) {
        show_message_box(kMsgNoMemory);
        return false;
    }
    Listing l(*run, params);
    prepare_listing(l, companies);
    // Works on the references that prepare_listing has just bound, so it cannot come earlier.
    bind_short_integers(run->own.refs, run->own.dictionary.fields);
    run->variant = desk.variant;
    run->attended = true;
    build_today_text(run->values.today);
    // Both arrays are one byte or more longer than the text they take, and zeroed, so a field
    // filled to its full width still ends in a zero.
    char printer[7] = {};
    char file[31] = {};
    std::memcpy(printer, params.printer_code, sizeof params.printer_code);
    std::memcpy(file, params.output_file, sizeof params.output_file);
    const ReportRequest request{.code = kListingReportCode,
                                .output = OutputChoice{.device = params.output_device, .printer_code = printer,
                                                       .file_name = file},
                                .allowed_bands = desk.allowed_bands};
    if (!load_report_definition(*run, request)) return false;
    if (!open_files(l, desk.code_handle)) {
        // The definition is loaded by now, so its output has to be ended before leaving.
        end_report_output(*run);
        return false;
    }
    build_company_address_view(*address, run->own, desk.address_fields);
    prepare_printing(*run);
    const RunSettings& rs = run_settings();
    clear_area(4, 1, 20, 78);
    if (rs.output.destination != kToScreen) show_message_at(10, 10, rs.prompt_colour, kMsgPrinting);
    // Put where the bindings point; from here the bands and both passes work on this copy.
    std::memcpy(&run->company_record, &company, sizeof run->company_record);
    // With false, a stopped company band does not keep the contacts and activities from being
    // listed.
    const bool stopped = print_company(l, *address, false) != 0;
    // The output is ended whether or not the listing was stopped.
    end_report_output(*run);
    return !stopped;
}
