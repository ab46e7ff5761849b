// The quick report of one contact: the report-choice form "KVPM17" (PgUp
// and PgDn through the stored reports, F5 their criteria, F9 prints), then
// the report engine over this one contact with only the END, HEADER,
// CONTACT and ACTIVITY bands, once per copy.
#include "desk/reports/contact_quick_report.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "desk/reports/criteria_form.h"
#include "desk/reports/report_criteria.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/keyboard/key_table.h"
#include "lib/merge/address_block.h"
#include "lib/messages/messages.h"
#include "lib/output/report_output.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "reports/band_interpreter.h"
#include "reports/contact_report.h"
#include "reports/report_loader.h"
#include "reports/report_run.h"
#include "reports/report_walk.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/sort_key.h"

namespace {

// Turns a choice on the form into one print run for a single contact. print_contact_report loads
// the contact dictionary, then choose_report runs the form loop, where ReportChoice keeps the
// code, the header found and the place to page from. Criteria edited there reach the print only
// through P6.DAT, which is read after the choice is made. They are copied into QuickReport, the
// run is bound to the contact, and the definition is loaded before print_copies runs the bands.
// From then on the output must be ended on each way out.
constexpr int kTitleRow = 11;
constexpr int kTitleColumn = 38;
constexpr int kMsgNoFurtherReport = 353;
constexpr uint32_t kQuickReportBands =
    (1u << kBandEnd) | (1u << kBandHeader) | (1u << kBandDetail) | (1u << kBandActivity);

// The contact dictionary brings fields 12 to 20, the current activity;
// the quick report (and the criteria it edits) takes its Amount six wide.
constexpr int kAmountField = 16;
constexpr uint8_t kQuickAmountLength = 6;

// Changes the loaded dictionary in memory only. It has to run before choose_report, which hands
// the dictionary to the criterion editor, and before the run's own dictionary is loaded from it,
// so that both see the same length.
void set_activity_entries(FieldDictionary& dictionary) { dictionary.entries[kAmountField].length = kQuickAmountLength; }

// The files the form holds open, closed when it ends: only those it
// opened itself (the desk's own CONTROL.SYS stays open for the desk).
struct ChoiceFiles {
    int control = 0;
    int parm = 0;
    int p5 = 0;
    bool opened[3] = {};
    // Runs on each return from choose_report, so the early returns there need no closing of their
    // own. A handle of 0 was never opened; one without its flag belongs to someone else and stays
    // open.
    ~ChoiceFiles() {
        const int handles[] = {p5, parm, control};
        const bool own[] = {opened[2], opened[1], opened[0]};
        for (int i = 0; i < 3; ++i)
            if (handles[i] != 0 && own[i]) close_file(handles[i]);
    }
};

// *opened tells whether this call opened it (not found open already).
bool open_one(int* handle, const char* path, int16_t mode, const char* operation, bool* opened) {
    // A file found open already gives a usable handle and true, but leaves *opened false, so the
    // caller does not close it. After another error the handle is set to 0.
    const int16_t st = check_file_error(operation, 0, open_file(handle, path, mode));
    *opened = st == 0;
    if (st == 0 || st == kAlreadyOpen) return true;
    *handle = 0;
    return false;
}

// The report-choice form's state and keys.
struct ReportChoice {
    ChoiceFiles& files;
    const SystemParameters& parameters;
    const FieldDictionary& dictionary;
    // Six bytes without a terminator, edited in place by the form through records. Code that makes
    // a string of it has to pass the length.
    char code[6];
    unsigned char** records;
    DefinitionHeader header{};
    bool shown = false;         // a report's title is on the form
    bool go = false;
    // A bare "R" sorts before the seven-character keys that begin with R, so from here PgDn finds
    // the lowest code and PgUp finds none.
    std::string place = "R";    // where PgDn and PgUp go on from: the last code typed or found

    void show_title() {
        char title[40];
        // Always writes 30 columns: with no report shown, the empty string becomes 30 blanks that
        // wipe the old title.
        std::snprintf(title, sizeof title, "%30.30s", shown ? header.title : "");
        write_text_at(kTitleRow, kTitleColumn, run_settings().data_colour, title, 0);
    }
    // The code typed: its report read and its title shown, or the code cleared.
    void take_code() {
        if (blank_or_zero(code, sizeof code)) return;
        // Set before the read, so a code that is not stored still marks where PgDn and PgUp go on
        // from after it has been cleared.
        place = "R" + std::string(code, 6);
        const int16_t st = check_file_error("read 8", files.p5,
                                            read_definition_header(files.p5, 'R', std::string_view(code, 6), header));
        shown = st == 0;
        if (!shown) std::memset(code, ' ', sizeof code);
        paint_form_values(0, 0, records);
        show_title();
    }
    // The next (or previous) report in key order after the current place.
    KeyResult neighbour(uint16_t& key) {
        // Reads through the whole file and keeps the nearest key on the wanted side, so the order
        // of reading does not matter. With A, C and F stored and B typed, PgDn gives C and PgUp
        // gives A.
        const bool forward = key == keys::kPgDn;
        // A code typed but not yet taken is the place too.
        if (!blank_or_zero(code, sizeof code)) place = "R" + std::string(code, 6);
        const std::string& here = place;
        DefinitionHeader h{};
        std::string found;
        DefinitionHeader best{};
        check_file_error("start", files.p5, start_read(files.p5, 0, ""));
        while (read_forward(files.p5, 0, &h, sizeof h) == 0) {
            const std::string k(reinterpret_cast<const char*>(&h.kind), 7);
            if (h.kind != 'R') continue;
            // Going back, an empty found is below any key and needs no test of its own; going
            // forward it would be below them all and block the search, hence found.empty().
            if (forward ? (k > here && (found.empty() || k < found)) : (k < here && k > found)) {
                found = k;
                best = h;
            }
        }
        if (found.empty()) {
            show_message_box(kMsgNoFurtherReport);
            return KeyResult::kStay;
        }
        header = best;
        place = found;
        std::memcpy(code, best.code, sizeof code);
        shown = true;
        paint_form_values(0, 0, records);
        show_title();
        return KeyResult::kStay;
    }
    // The edited copy is dropped here: what counts is the record stored in P6.DAT. The criteria
    // form has replaced the current form, so this one must be read, drawn and filled again before
    // the loop edits it.
    KeyResult criteria(uint16_t&) {
        if (!shown) return KeyResult::kStay;
        ReportCriteria c{};
        edit_report_criteria(files.control, files.parm, parameters, header, dictionary, c);
        if (check_file_error("read 9", files.control, read_dialog_form(files.control, "KVPM17")) == 0) {
            draw_form();
            paint_form_values(0, 0, records);
            show_title();
        }
        return KeyResult::kStay;
    }
    KeyResult print(uint16_t&) {
        if (!shown) return KeyResult::kStay;
        go = true;
        return KeyResult::kLeave;
    }
    KeyResult leave(uint16_t&) { return KeyResult::kLeave; }
};

template <auto Action>
constexpr auto act = member_action<ReportChoice, Action>;

// Esc and F10 leave with go still false, so choose_report returns false; F9 alone sets it. A key
// not listed, such as Enter, just keeps the loop going after the code was taken.
constexpr KeyRow<ReportChoice> kChoiceKeys[] = {
    {.key = keys::kEsc, .action = act<&ReportChoice::leave>},
    {.key = keys::kF10, .action = act<&ReportChoice::leave>},
    {.key = keys::kPgDn, .action = act<&ReportChoice::neighbour>},
    {.key = keys::kPgUp, .action = act<&ReportChoice::neighbour>},
    {.key = keys::kF5, .action = act<&ReportChoice::criteria>},
    {.key = keys::kF9, .action = act<&ReportChoice::print>},
};

// The chosen report's code, or false when the form was left.
bool choose_report(const FieldDictionary& dictionary, char code[6]) {
    const RunSettings& rs = run_settings();
    ChoiceFiles files;
    if (!open_one(&files.control, "CONTROL.SYS", kModeReadOnly, "open control", &files.opened[0])) return false;
    if (read_dialog_form(files.control, "KVPM17") != 0) return false;
    draw_form();
    SystemParameters parameters{};
    if (!open_one(&files.parm, "PARM.SYS", kModeNormal, "open parm.sys", &files.opened[1])) return false;
    check_file_error("read 7", files.parm, read_record(files.parm, kSystemParametersKey, &parameters, sizeof parameters));
    if (!open_one(&files.p5, join_path(rs.definitions_dir, "P5.DAT"), kModeReadOnly, "open p5.dat", &files.opened[2])) return false;
    ReportChoice choice{.files = files, .parameters = parameters, .dictionary = dictionary, .code = {}, .records = nullptr};
    std::memset(choice.code, ' ', sizeof choice.code);
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(choice.code), nullptr, nullptr, nullptr};
    // Set after choice is built because the first entry points into choice itself, which therefore
    // must not be copied or moved while the form is in use.
    choice.records = records;
    paint_form_values(0, 0, records);
    for (;;) {
        int current = 0, next = 0;
        uint16_t key = edit_form(0, 0, 0, &current, &next, records);
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        // For the paging keys a typed code is only a starting point and need not exist, so
        // neighbour uses it without looking it up.
        if (key != keys::kPgDn && key != keys::kPgUp) choice.take_code();
        if (dispatch_key<ReportChoice>(choice, kChoiceKeys, key) == KeyResult::kLeave) break;
    }
    std::memcpy(code, choice.code, 6);
    return choice.go;
}

struct QuickReport {
    ReportRun& run;
    OutputStepParams params{};
    CompiledCondition formula{};
    int activities = 0;
};

// Gives run_band the signature that print_contact_activities calls back.
int print_activity(ReportRun& run) { return run_band(run, kBandActivity); }

// A count below 1 still prints one copy. A band or activity walk that returns nonzero ends the
// whole job, not just the copy it is in.
void print_copies(QuickReport& q, int copies) {
    ReportRun& run = q.run;
    for (int copy = 0; copy < (copies < 1 ? 1 : copies); ++copy) {
        if (copy > 0) send_printer_string(kStringPageEnd);
        // Page state starts afresh for each copy, so the second copy is numbered from the start
        // and does not carry on from the first.
        run.page.line_count = kNoPageYet;
        run.values.page_number = 0;
        if (has_band(run, kBandDetail) && run_band(run, kBandDetail) != 0) return;
        if (has_band(run, kBandActivity) &&
            print_contact_activities(run, q.activities, q.params, q.formula, print_activity) != 0)
            return;
    }
}

}  // namespace

void print_contact_report(const ContactRecord& contact, int code_handle, int activity_handle) {
    // Esc while it prints stops the report, not a task list.
    const EscFlagKept kept;
    const RunSettings& rs = run_settings();
    std::unique_ptr<FieldDictionary> contacts(new (std::nothrow) FieldDictionary());
    std::unique_ptr<ReportRun> run(new (std::nothrow) ReportRun());
    if (!contacts || !run) {
        show_message_box(kMsgNoMemory);
        return;
    }
    if (load_field_dictionary(*contacts, "DDB.SYS", check_file_error) == kDictionaryDamaged) return;
    set_activity_entries(*contacts);
    char code[7] = {};
    if (!choose_report(*contacts, code)) return;

    // The criteria over their defaults.
    QuickReport q{.run = *run, .activities = activity_handle};
    // Read only now, so that criteria stored with F5 during the choice are used. If P6.DAT cannot
    // be opened, the defaults for this code take their place.
    ReportCriteria criteria{};
    int p6 = 0;
    bool p6_opened = false;
    if (open_one(&p6, join_path(rs.definitions_dir, "P6.DAT"), kModeReadOnly, "open p6.dat", &p6_opened)) {
        check_file_error("read 10", p6, read_report_criteria(p6, code, criteria));
        if (p6_opened) close_file(p6);
    } else {
        preset_report_criteria(criteria, code);
    }
    // Relies on OutputStepParams beginning with the same bytes as ReportCriteria; a change to
    // either layout has to keep the two in step.
    std::memcpy(&q.params, &criteria, sizeof criteria);

    ReportRun& r = *run;
    r.kind = ReportKind::kContact;
    r.variant = kDeskReport;
    r.attended = true;
    build_today_text(r.values.today);
    load_report_dictionary(r.own.dictionary, *contacts);
    // Has to come before the bind calls below, which put the contact's and the activity's fields
    // over these empty bindings.
    bind_no_values(r.own.refs, r.own.none);
    std::memcpy(&r.contact, &contact, sizeof r.contact);
    r.own.record = reinterpret_cast<unsigned char*>(&r.contact);
    r.own.country_offset = offsetof(ContactRecord, country);
    bind_contact_fields(r.own.refs, r.own.dictionary.fields, r.own.record, &r.activity);
    bind_short_integers(r.own.refs, r.own.dictionary.fields);
    r.files.p3 = CodeFile{code_handle, false, true};

    char printer[7] = {};
    char file[31] = {};
    // The record's fields have fixed widths of 6 and 30 with no room for a terminator; the extra
    // zeroed byte supplies it.
    std::memcpy(printer, criteria.printer_code, 6);
    std::memcpy(file, criteria.output_file, 30);
    ReportRequest request{.code = code,
                          .output = OutputChoice{.device = criteria.output_device, .printer_code = printer, .file_name = file},
                          .allowed_bands = kQuickReportBands};
    if (!load_report_definition(r, request)) return;

    // The activity conditions: dates made concrete, the expression compiled.
    q.formula.code[0] = kCodeEnd;
    if (!blank_or_zero(criteria.expression, sizeof criteria.expression)) {
        prompt_date_conditions(q.params.conditions, *contacts, "Print activity records if", false);
        // An Esc noted up to this point must not stop the print that is about to start.
        run_settings().esc_flag = 0;
        // One byte longer than the formula, which may fill its field completely and then has no
        // terminator.
        char text[kFormulaSize + 1] = {};
        std::memcpy(text, q.params.activity_formula, kFormulaSize);
        if (compile_selection_formula(text, q.formula) != 0) {
            end_report_output(r);
            return;
        }
    }
    clear_area(4, 1, 20, 78);
    if (rs.output.destination != kToScreen) show_message_at(10, 10, rs.prompt_colour, kMsgPrinting);
    // Needs the bindings made above, and is built once because the contact is the same in every
    // copy.
    build_address_block(r.values.address, r.own.refs, r.own.dictionary.fields, r.own.record, r.keep_field_37 ? 1 : 0,
                        code_handle, r.own.country_offset);
    print_copies(q, criteria.copies);
    end_report_output(r);
}
