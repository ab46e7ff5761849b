// Loading a report: definition, compile, prompts, form, output, printer
// check and alignment test, in that order. The definition files and
// PARM.SYS are open only while it runs.
#include "reports/report_loader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/output/printer_setup.h"
#include "lib/output/report_output.h"
#include "lib/records/record_text.h"
#include "lib/screen/screen_output.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "reports/band_interpreter.h"
#include "reports/page_output.h"
#include "reports/report_prompts.h"
#include "tasks/steps/step_walk.h"

namespace {

constexpr int kMaxLabelsAcross = 4;

bool to_printer(char destination) { return destination >= '1' && destination <= '3'; }

// The files the loading holds open, closed on every way out.
struct LoadFiles {
    StepFile header;
    StepFile layout;
    StepFile parm;
    bool output_open = false;
    ~LoadFiles() {
        if (output_open) close_report_output();
        close_step_file(parm);
        close_step_file(layout);
        close_step_file(header);
    }
};

// Told once when unattended (the first time the title is known), not
// again when a prompt or the printer set-up draws it afresh.
void show_loading(const ReportRun& run, bool tell = false) {
    const RunSettings& rs = run_settings();
    const int length = show_label_at(10, 10, rs.prompt_colour, kMsgReportLoading);
    char title[48];
    std::snprintf(title, sizeof title, "%6.6s %30.30s", run.header.code, run.header.title);
    write_text_at(10, 10 + length, rs.data_colour, title, 0);
    if (tell) tell_label(kMsgReportLoading, title);
}

// A stop: its message shown; esc_flag stays set from the start.
bool stop(int message) {
    if (message != 0) report_message(message);
    run_settings().esc_flag = 1;
    return false;
}

bool read_definition(ReportRun& run, const ReportRequest& request, LoadFiles& files) {
    const RunSettings& rs = run_settings();
    const bool company_files = run.kind != ReportKind::kContact;
    if (!open_step_file(files.header, rs.definitions_dir, company_files ? "CP5.DAT" : "P5.DAT", kModeReadOnly,
                        company_files ? "open cp5.dat" : "open p5.dat") ||
        !open_step_file(files.layout, rs.definitions_dir, company_files ? "CP6.DAT" : "P6.DAT", kModeReadOnly,
                        company_files ? "open cp6.dat" : "open p6.dat"))
        return stop(0);
    const KeyText key = KeyText().add_byte(kReportKind).add_padded(request.code, 6);
    int16_t st = read_record(files.header.handle, key.c_str(), &run.header, sizeof run.header);
    // The desk's company report goes on without its header: its blank form
    // code then finds no paper form.
    if (check_file_error("read", files.header.handle, st) != 0 && run.variant.header_required)
        return stop(kMsgReportMissing);
    show_loading(run, true);
    std::unique_ptr<ReportLayout> layout(new (std::nothrow) ReportLayout());
    if (!layout) return stop(kMsgNoMemory);
    const KeyText layout_key = KeyText(key.bytes()).add(kLayoutSuffix);
    st = read_record(files.layout.handle, layout_key.c_str(), layout.get(), sizeof *layout);
    if (check_file_error("read", files.layout.handle, st) != 0) return stop(kMsgLayoutMissing);

    // The listing's calculated fields only decide whether a Tn item compiles.
    if (prepare_report_fields(run.own.dictionary, run.own.refs, run.values, run.header, run.calcs, run.attended,
                              run.kind != ReportKind::kListing && run.variant.calc_fields, run.variant) != 0)
        return stop(0);
    LayoutTarget target;
    target.own = &run.own.dictionary;
    target.company = run.company_items ? &run.company.dictionary : nullptr;
    target.header = &run.header;
    target.bands = run.kind == ReportKind::kContact ? &kContactBands : &kCompanyBands;
    target.company_report = run.kind != ReportKind::kContact;
    target.prompts = run.kind != ReportKind::kListing || run.variant.listing_prompts;
    target.allowed_bands = request.allowed_bands;
    target.variant = run.variant;
    if (compile_report_layout(run.layout, *layout, target) == 0) return stop(0);
    if (run.layout.prompts.any()) {
        edit_prompts(run.layout.prompts, run.header.code, run.variant.prompt_help);
        clear_area(4, 1, 20, 78);
        show_loading(run);
    }
    return true;
}

// The paper form: page length, labels across, width, sheet pauses.
bool open_parm(LoadFiles& files) {
    return files.parm.handle != 0 || open_step_file(files.parm, nullptr, "PARM.SYS", kModeReadOnly, "open parm.sys");
}

bool read_paper_form(ReportRun& run, LoadFiles& files, FormRecord& form) {
    if (!open_parm(files)) return stop(0);
    const KeyText key = KeyText().add_byte(kFormKeyLetter).add_padded(std::string_view(run.header.form_code, 6), 6);
    std::memset(&form, 0, sizeof form);
    const int16_t st = read_record(files.parm.handle, key.c_str(), &form, sizeof form);
    if (check_file_error("read", files.parm.handle, st) != 0) return stop(kMsgFormMissing);
    // A page of no lines would start a new page before every line for ever.
    if (form.lines_per_page < 1) {
        report_text("The paper form of this report has no lines on a page");
        return stop(0);
    }
    PageState& p = run.page;
    // A run that collects no labels keeps the count as stored: it only
    // decides whether pages end.
    if (!run.variant.labels_across) p.labels_across = form.labels_across;
    else p.labels_across = form.labels_across >= 1 && form.labels_across <= kMaxLabelsAcross ? form.labels_across : 1;
    // A row of labels is one line of at most 200 characters: labels that
    // do not fit it would be lost without a word.
    if (collects_labels(run) && (form.width < 1 || p.labels_across * form.width > kLabelRowSize - 1)) {
        const std::string why = "The labels of form " + std::string(field_text(run.header.form_code, 6)) + " (" +
                                std::to_string(p.labels_across) + " across, " + std::to_string(form.width) +
                                " wide) do not fit a line of " + std::to_string(kLabelRowSize - 1) + " characters";
        report_text(why.c_str());
        return stop(0);
    }
    p.lines_per_page = form.lines_per_page;
    p.width = form.width;
    p.pause = form.single_sheets == 'N';
    return true;
}

// The output of the step, or the printer set-up when the step names none.
bool choose_output(ReportRun& run, const ReportRequest& request, LoadFiles& files) {
    RunSettings& rs = run_settings();
    OutputSettings& out = rs.output;
    std::memset(&out, 0, sizeof out);
    out.destination = request.output.device;
    std::memcpy(out.printer_code, request.output.printer_code, strnlen(request.output.printer_code, 6));
    std::memcpy(out.file_name, request.output.file_name, strnlen(request.output.file_name, sizeof out.file_name));
    if (!open_parm(files)) return stop(0);
    if (static_cast<unsigned char>(out.destination) < '$') {
        if (printer_setup_dialog(run.variant.output_kind) != keys::kF9) return stop(0);
        clear_area(4, 1, 20, 78);
        show_loading(run);
    }
    if (out.destination == kToScreen || out.destination == kToMail) {
        use_dos_page_and_line_ends(out);
        return true;
    }
    PrinterRecord printer{};
    const KeyText key = KeyText().add_byte(kPrinterKeyLetter).add_padded(std::string_view(out.printer_code, 6), 6);
    const int16_t st = read_record(files.parm.handle, key.c_str(), &printer, sizeof printer);
    if (check_file_error("read", files.parm.handle, st) != 0) {
        const std::string code(field_text(out.printer_code, 6));
        report_message(kMsgNoPrinterRecord, code.c_str());
        return stop(0);
    }
    out.printer_type = printer.printer_type;
    std::memcpy(out.control_strings, printer.control_strings, sizeof out.control_strings);
    return true;
}

// The form in the printer and the test pattern, on printer output only.
bool alignment_test(ReportRun& run, const FormRecord& form) {
    RunSettings& rs = run_settings();
    if (!to_printer(rs.output.destination)) return true;
    const std::string code(run.header.form_code, 6);
    if (std::memcmp(rs.printer_form, run.header.form_code, 6) == 0 && form.check_form != 'Y') return true;
    // The desk's reports take no answer from the load-form question, and
    // only 'Y' counts at the alignment question.
    const bool stops = run.variant.form_questions_stop;
    if (run.attended && report_message(kMsgLoadForm, code.c_str()) == keys::kEsc && stops) return stop(0);
    std::memcpy(rs.printer_form, run.header.form_code, 6);
    rs.printer_form[6] = '\0';
    for (;;) {
        uint16_t answer = 'N';
        if (run.attended) {
            answer = report_message(kMsgAlignmentTest);
            if (answer == keys::kEsc && stops) return stop(0);
        }
        if (std::toupper(answer & 0xFF) != 'Y') return true;
        const std::string edge(static_cast<size_t>(std::max(form.width, int16_t{0})), 'X');
        output_line(edge.c_str());
        for (int i = 0; i < form.lines_per_page - 2; ++i) output_line("x");
        output_line(edge.c_str());
        if (report_output_stopped()) return stop(0);
    }
}

}  // namespace

bool load_report_definition(ReportRun& run, const ReportRequest& request) {
    RunSettings& rs = run_settings();
    rs.esc_flag = 1;
    show_label_at(10, 10, rs.prompt_colour, kMsgReportLoading);
    LoadFiles files;
    FormRecord form{};
    // The desk's reports choose their output before the layout is read.
    const bool output_first = run.variant.output_first;
    if ((output_first && !choose_output(run, request, files)) || !read_definition(run, request, files) ||
        !read_paper_form(run, files, form) || (!output_first && !choose_output(run, request, files)))
        return false;
    run.printer_strings = run.header.printer_strings == 'Y';
    run.keep_field_37 = run.header.keep_field_37 == 'Y' && run.kind == ReportKind::kContact;
    if (run.page.pause && to_printer(rs.output.destination) && report_message(kMsgNextSheet) == keys::kEsc)
        return stop(0);
    // An output whose opening strings did not go out is not printed on.
    if (open_report_output() != 0) return stop(0);
    files.output_open = true;
    if (report_output_stopped()) return stop(0);
    if (check_printer_ready() == 27) return stop(0);
    // A file that goes on where a run stopped holds the string already.
    if (run.printer_strings && !run.kept.output_goes_on) send_printer_string(24);
    if (!alignment_test(run, form)) return false;
    if (!allocate_labels(run)) {
        report_message(kMsgNoMemory);
        return stop(0);
    }
    files.output_open = false;
    // A report's lines go out in blocks; the output's close writes the rest.
    hold_report_output(true);
    if (rs.output.destination != kToScreen && run.variant.step_notice)
        show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    rs.esc_flag = 0;
    return true;
}

void end_report_output(ReportRun& run) {
    if (run.printer_strings) send_printer_string(25);
    close_report_output();
}
