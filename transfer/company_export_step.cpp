// The company form of the export: the company's own fields and address
// lines (as the company report builds them), no company lines, no
// activities, numbers always in full.
#include "transfer/company_export_step.h"

#include <new>

#include "lib/merge/address_block.h"
#include "lib/messages/messages.h"
#include "reports/company_address.h"
#include "reports/report_run.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/start_key.h"
#include "transfer/export_engine.h"

namespace {

// Describes companies to the shared export run through kCompanyExport, a set of callbacks and
// record offsets that both entry points hand to run_export_step. The engine calls
// open_company_files once, then company_lines for each record it has copied into run.record. The
// field bindings made at opening therefore serve the whole walk, as they refer to that one buffer.
constexpr int kMsgExportingCompanies = 557;

bool open_company_files(ExportRun& run) {
    bind_record_fields(run.refs, run.dictionary, run.record);
    // company_fields and company_view stay unset on this path, so company_lines must test the same
    // flag before it uses the view.
    if (!run.uses_address) return true;
    run.company_fields.reset(new (std::nothrow) RecordFields());
    run.company_view.reset(new (std::nothrow) CompanyAddressView());
    if (!run.company_fields || !run.company_view) {
        show_message_box(kMsgNoMemory);
        return false;
    }
    RecordFields& fields = *run.company_fields;
    load_report_dictionary(fields.dictionary, run.dictionary);
    bind_no_values(fields.refs, fields.none);
    fields.record = run.record;
    fields.country_offset = kCompanyCountryOffset;
    bind_record_fields(fields.refs, fields.dictionary.fields, fields.record);
    build_company_address_view(*run.company_view, fields, kCompanyReportFields);
    return true;
}

// The engine calls close_files without a null test, so this must exist although open_company_files
// opens no file.
void close_company_files(ExportRun&) {}

void company_lines(ExportRun& run, const char*) {
    if (run.uses_address) build_company_address_block(run.address, *run.company_view, run.record, run.code_handle);
    write_record_line(run);
}

const ExportKind kCompanyExport{
    .side = ListSide::kCompanies,
    .header_file = "CP5.DAT",
    .detail_file = "CP6.DAT",
    .walk_message = kMsgExportingCompanies,
    .remote_flag_offset = offsetof(CompanyRecord, remote_changed),
    .exported_date_offset = offsetof(CompanyRecord, exported_date),
    .open_files = open_company_files,
    .close_files = close_company_files,
    .record_lines = company_lines,
};

}  // namespace

// Without remote the stamp sets only the export date; a remote flag of 'Y' stays, and the company
// still goes out with the next REMOTE.
StepOutcome run_company_export(StepCall& call) { return run_export_step(call, kCompanyExport, false); }

StepOutcome run_company_remote(StepCall& call) { return run_export_step(call, kCompanyExport, true); }
