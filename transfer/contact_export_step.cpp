// The contact form of the export: P4.DAT for the activities, P2.DAT for
// the company lines, the contact's address block by its country, and the
// lines of one contact.
#include "transfer/contact_export_step.h"

#include <cstring>

#include "lib/merge/address_block.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/start_key.h"
#include "transfer/export_engine.h"

namespace {

// Describes contacts to the shared export run through kContactExport. The engine opens the files
// once, has contact_lines produce the lines of each record it has copied into run.record, and
// closes the files after the walk. The engine notes the size of the pending lines before it
// flushes them, so contact_lines must leave the flushing to it.
constexpr int kMsgExportingContacts = 255;

bool writes_companies(const ExportRun& run) {
    return run_settings().company_file_in_use == 'Y' && !export_tag_blank(run.definition.record_tag);
}

bool open_contact_files(ExportRun& run) {
    const RunSettings& rs = run_settings();
    if (!open_step_file(run.own_files[0], rs.activity_dir, "P4.DAT", kModeReadOnly, "open p4")) return false;
    run.activity_handle = run.own_files[0].handle;
    // When no company lines are wanted, P2.DAT stays closed and company_handle stays 0, which is
    // what contact_lines tests.
    if (writes_companies(run)) {
        if (!open_step_file(run.own_files[1], rs.data_dir, "P2.DAT", kModeReadOnly, "open p2")) return false;
        run.company_handle = run.own_files[1].handle;
    }
    bind_contact_fields(run.refs, run.dictionary, run.record, &run.activity);
    return true;
}

void close_contact_files(ExportRun& run) {
    close_step_file(run.own_files[1]);
    close_step_file(run.own_files[0]);
}

// The address block's first line: its text without trailing blanks and
// control characters, padded to 37.
void tidy_first_line(char* address) {
    // The text ends at the first NUL or at the full width. "ACME " followed by a NUL gives n = 5,
    // cut to 4, and 33 blanks follow; no terminator is written.
    size_t n = strnlen(address, kAddressLineWidth);
    while (n > 0 && static_cast<unsigned char>(address[n - 1]) <= ' ') --n;
    std::memset(address + n, ' ', kAddressLineWidth - n);
}

void contact_lines(ExportRun& run, const char* since) {
    const auto* contact = reinterpret_cast<const ContactRecord*>(run.record);
    if (run.company_handle != 0) write_company_line(run, contact->company_number);
    if (run.uses_address) {
        build_address_block(run.address, run.refs, run.dictionary, run.record,
                            run.definition.keep_field_37 == 'Y' ? 1 : 0, run.code_handle, kContactCountryOffset);
        tidy_first_line(run.address);
    }
    // The field bindings include run.activity, so it is cleared first; otherwise the record line
    // could show activity values left over from the contact before.
    std::memset(&run.activity, 0, sizeof run.activity);
    write_record_line(run);
    // `since` is the contact's export date from before this run's stamp. It is null for EXPORT, or
    // when that date is blank, and then sets no limit.
    if (run.definition.write_activities == 'Y' && !export_tag_blank(run.definition.activity_tag))
        write_activity_lines(run, contact->record_number, since);
}

const ExportKind kContactExport{
    .side = ListSide::kContacts,
    .header_file = "P5.DAT",
    .detail_file = "P6.DAT",
    .walk_message = kMsgExportingContacts,
    .remote_flag_offset = offsetof(ContactRecord, remote_changed),
    .exported_date_offset = offsetof(ContactRecord, exported_date),
    .open_files = open_contact_files,
    .close_files = close_contact_files,
    .record_lines = contact_lines,
};

}  // namespace

StepOutcome run_contact_export(StepCall& call) { return run_export_step(call, kContactExport, false); }

StepOutcome run_contact_remote(StepCall& call) { return run_export_step(call, kContactExport, true); }
