// The desk's company report: the range form "KVPM07" (its values kept for
// the run), the criteria record RMASTER02 of CP6.DAT for the output, and
// the CONTACTS listing's engine over the one company with only the END,
// HEADER, COMPANY and placeholder bands.
#include "desk/reports/company_desk_report.h"

#include <cstring>
#include <memory>
#include <new>

#include "desk/reports/report_criteria.h"
#include "lib/dates/calendar.h"
#include "lib/dates/relative_dates.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/dos/path_building.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/forms/dialog_form.h"
#include "lib/forms/form_engine.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "reports/band_code.h"
#include "reports/contacts_listing.h"
#include "reports/report_loader.h"

namespace {

constexpr uint32_t kCompanyReportBands =
    (1u << kBandEnd) | (1u << kBandHeader) | (1u << kBandDetail) | (1u << kBandActivity);

#pragma pack(push, 1)
// The form's values, kept for the run of the desk.
struct CompanyReportRange {
    char from_date[9];
    char to_date[9];
    char codes[kListingCodes][3];
};
#pragma pack(pop)
static_assert(sizeof(CompanyReportRange) == 48);

CompanyReportRange g_range;
bool g_range_set = false;

void first_range() {
    std::memset(&g_range, 0, sizeof g_range);
    std::memcpy(g_range.from_date, "19800101", 8);
    today_text(g_range.to_date);
    std::memset(g_range.codes, ' ', sizeof g_range.codes);
    g_range_set = true;
}

// The range form; false when Esc or F10 left it.
bool ask_range() {
    int control = 0;
    const int16_t st = check_file_error("open control", 0, open_file(&control, "CONTROL.SYS", kModeReadOnly));
    if (st != 0 && st != kAlreadyOpen) return false;
    const bool read = read_dialog_form(control, "KVPM07") == 0;
    if (st == 0) close_file(control);
    if (!read) return false;
    draw_form();
    unsigned char* records[kFormRecords] = {reinterpret_cast<unsigned char*>(&g_range), nullptr, nullptr, nullptr};
    paint_form_values(0, 0, records);
    for (int start = 0;;) {
        int current = 0, next = 0;
        const uint16_t key = edit_form(0, 0, start, &current, &next, records);
        start = next;
        if (is_shift_function_key(key)) {
            show_form_key_help(key);
            continue;
        }
        if (key == keys::kEsc || key == keys::kF10) return false;
        if (key == keys::kF9) return true;
    }
}

}  // namespace

void print_company_report(const CompanyRecord& company, int code_handle) {
    // Esc while it prints stops the report, not a task list.
    const EscFlagKept kept;
    const RunSettings& rs = run_settings();
    std::unique_ptr<FieldDictionary> companies(new (std::nothrow) FieldDictionary());
    std::unique_ptr<ContactsStepParams> params(new (std::nothrow) ContactsStepParams());
    if (!companies || !params) {
        show_message_box(kMsgNoMemory);
        return;
    }
    if (load_company_dictionary(*companies, check_file_error) == kDictionaryDamaged) return;
    if (!g_range_set) first_range();
    if (!ask_range()) return;

    // The codes moved to the front in their order.
    std::memset(params.get(), 0, sizeof *params);
    int count = 0;
    for (const auto& code : g_range.codes)
        if (!blank_or_zero(code, sizeof code)) std::memcpy(params->activity_codes[count++], code, sizeof code);
    for (int i = count; i < kListingCodes; ++i) std::memset(params->activity_codes[i], ' ', 3);
    std::memcpy(g_range.codes, params->activity_codes, sizeof g_range.codes);
    std::memcpy(params->from_date, g_range.from_date, sizeof params->from_date);
    std::memcpy(params->to_date, g_range.to_date, sizeof params->to_date);
    // A relative date typed on the form lists from the day it stands for
    // today; the form keeps it as typed for the next report.
    resolve_default_date(params->from_date);
    resolve_default_date(params->to_date);

    ReportCriteria criteria{};
    int cp6 = 0;
    const int16_t st = check_file_error("open cp6.dat", 0, open_file(&cp6, join_path(rs.definitions_dir, "CP6.DAT"), kModeReadOnly));
    if (st == 0 || st == kAlreadyOpen) {
        check_file_error("read 10", cp6, read_report_criteria(cp6, "MASTER", criteria));
        if (st == 0) close_file(cp6);
    } else {
        preset_report_criteria(criteria, "MASTER");
    }
    params->output_device = criteria.output_device;
    std::memcpy(params->printer_code, criteria.printer_code, sizeof params->printer_code);
    std::memcpy(params->output_file, criteria.output_file, sizeof params->output_file);
    params->copies = 1;
    clear_area(4, 1, 20, 78);
    DeskListing desk{.allowed_bands = kCompanyReportBands, .variant = kDeskReport, .code_handle = code_handle};
    desk.variant.compile_notice = false;
    print_company_listing(company, *companies, *params, desk);
}
