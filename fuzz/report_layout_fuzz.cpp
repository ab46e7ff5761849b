// libFuzzer target of the report layout compiler and what runs its code:
// the input's first bytes choose the kind of report, the form and the
// calculated fields; the rest is the layout record's lines. What compiles
// is run band by band (with breaks and the activity summary) over field
// values taken from the input, to an output that is not open.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/report_fuzz_fields.h"
#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/keyboard.h"
#include "reports/activity_summary.h"
#include "reports/band_interpreter.h"
#include "reports/layout_compiler.h"
#include "reports/page_output.h"
#include "reports/report_breaks.h"
#include "reports/report_run.h"

namespace {

uint16_t silent(int, MessageArgs, const char*) { return 13; }

// The run's records and tables as the fuzz fields lay them out.
void bind(ReportRun& run, FuzzFields& f) {
    run.own.dictionary = f.dictionary;
    run.company.dictionary = f.dictionary;
    std::memcpy(run.own.refs, f.refs, sizeof f.refs);
    std::memcpy(run.company.refs, f.refs, sizeof f.refs);
    run.own.record = f.record;
    run.company.record = f.record;
    run.own.country_offset = 100;
    run.company.country_offset = 200;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFields* f = [] {
        set_message_reporter(silent);
        fix_time_of_day(1995, 3, 3);
        keyboard_use_script("");
        return new FuzzFields();
    }();
    static ReportRun* run = new ReportRun();
    if (size < 8) return 0;
    const uint8_t kind = data[0] % 3;
    *run = ReportRun();
    run->kind = kind == 0 ? ReportKind::kContact : kind == 1 ? ReportKind::kCompany : ReportKind::kListing;
    run->company_items = (data[1] & 1) != 0 && run->kind == ReportKind::kContact;
    run->page.lines_per_page = 1 + data[2] % 70;
    run->page.labels_across = 1 + data[3] % 4;
    run->page.width = data[4];
    std::memset(&run->header, ' ', sizeof run->header);
    for (int slot = 0; slot < kCalcFields; ++slot)
        if (data[5] & (1u << (slot % 8))) run->header.calc[slot].kind = '$';
    const uint8_t* layout_bytes = data + 8;
    size_t layout_size = size - 8;
    if (layout_size > sizeof(ReportLayout::lines)) layout_size = sizeof(ReportLayout::lines);
    auto layout = std::make_unique<ReportLayout>();
    std::memcpy(layout->lines, layout_bytes, layout_size);
    layout->length = static_cast<uint16_t>(kLayoutTextOffset + layout_size);

    f->fill(data, size);
    bind(*run, *f);
    LayoutTarget target;
    target.own = &run->own.dictionary;
    target.company = run->company_items ? &run->company.dictionary : nullptr;
    target.header = &run->header;
    target.bands = run->kind == ReportKind::kContact ? &kContactBands : &kCompanyBands;
    target.company_report = run->kind != ReportKind::kContact;
    target.prompts = run->kind != ReportKind::kListing;
    if (compile_report_layout(run->layout, *layout, target) != 1) return 0;

    run->summary.reset(new ActivitySummary());
    setup_breaks(*run);
    allocate_labels(*run);
    for (int band = kBandHeader; band < kBandCount; ++band) {
        run_settings().esc_flag = 0;
        count_band_lines(run->layout.code, band);
        run_band(*run, band);
    }
    run_settings().esc_flag = 0;
    add_to_activity_summary(*run->summary, f->activity);
    check_total_breaks(*run, false);
    check_subhead_breaks(*run);
    std::memset(run->own.record, '~', kRecordBufferSize);
    check_total_breaks(*run, true);
    flush_labels(*run);
    reset_breaks(*run);
    run_settings().esc_flag = 0;
    return 0;
}
