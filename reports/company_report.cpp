// The company REPORT: the contact report's engine over companies, with no
// activities, the company's own address block and the company's band table.
#include "reports/company_report.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/messages/messages.h"
#include "lib/settings/run_settings.h"
#include "reports/company_address.h"
#include "reports/report_loader.h"
#include "reports/report_walk.h"
#include "tasks/selection/sort_key.h"
#include "tasks/steps/step_walk.h"

namespace {

// Prints a company report by binding the company dictionary to run.company_record, loading the
// report, opening P3.DAT, building the address view and giving print_copies a callback for the
// companies it walks. The callback fills the address block before start_detail runs, and a
// non-zero result from start_detail stops the walk. The run holds the buffers the bindings refer
// to, so it has to outlive the printing.
const StepWalkForm kCompanyReportWalk = report_walk_form(ListSide::kCompanies);

void bind_company(ReportRun& run, const FieldDictionary& companies) {
    RecordFields& own = run.own;
    load_report_dictionary(own.dictionary, companies);
    bind_no_values(own.refs, own.none);
    // The fields are bound to this buffer, so a company has to be in it before its bands print.
    own.record = reinterpret_cast<unsigned char*>(&run.company_record);
    own.country_offset = offsetof(CompanyRecord, country);
    bind_record_fields(own.refs, own.dictionary.fields, own.record);
}

}  // namespace

StepOutcome run_company_report(StepCall& call) {
    TaskRunContext& ctx = *call.context;
    if (ctx.companies == nullptr || call.output == nullptr) return StepOutcome::kFailed;
    std::unique_ptr<ReportRun> run(new (std::nothrow) ReportRun());
    std::unique_ptr<CompanyAddressView> address(new (std::nothrow) CompanyAddressView());
    if (!run || !address) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    run->kind = ReportKind::kCompany;
    run->attended = report_attended(ctx);
    bind_company(*run, *ctx.companies);
    if (!load_report(*run, call)) return StepOutcome::kFailed;
    StepFile codes;
    if (!open_step_file(codes, run_settings().data_dir, "P3.DAT", kModeReadOnly, "open p3.dat")) {
        end_report_output(*run);
        return StepOutcome::kFailed;
    }
    // Lends the open handle to the run: tried keeps code_file_p3 from opening the file again, and
    // owned = false leaves the closing to close_step_file below.
    run->files.p3 = CodeFile{codes.handle, false, true};
    // The view copies the bindings made by bind_company, so it is built after that call.
    build_company_address_view(*address, run->own, kCompanyReportFields);
    prepare_printing(*run);
    const StepOutcome outcome =
        print_copies(*run, call, kCompanyReportWalk, call.output->copies, [&](WalkedRecord&) {
            if (run->uses_address)
                build_company_address_block(run->values.address, *address, run->own.record, codes.handle);
            return start_detail(*run) != 0 ? RecordWork::kStop : RecordWork::kLeft;
        });
    close_step_file(codes);
    return outcome;
}
