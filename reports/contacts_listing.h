// The company CONTACTS listing: for each selected company the page-header
// and company bands of the fixed definition MASTER, a line for each of its
// contacts, and its activities of a date range and a list of codes, each a
// block of five lines with its notes. Exports the CONTACTS entry of company
// task lists, for taskrun's and compdesk's tables alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "lib/records/contact_record.h"
#include "reports/company_address.h"
#include "reports/empty_report_output.h"
#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

constexpr int kListingCodes = 10;

#pragma pack(push, 1)
// The parameter record of a CONTACTS step (the dispatcher reads it into a
// zero-filled 2048-byte buffer): the output choice of an output step, then
// the activities' date range and codes.
struct ContactsStepParams {
    uint16_t length;
    char key[12];
    char unused_14;
    char output_device;           // '1'-'3', 'F', 'S', 'E'; below '$': ask
    char printer_code[6];
    char output_file[30];
    uint16_t copies;
    char from_date[8];            // YYYYMMDD; blank: no lower bound
    char to_date[8];              // YYYYMMDD; blank: no activity is listed
    char activity_codes[kListingCodes][3];   // all blank: every code
    unsigned char rest[kOutputParamsSize - 100];
};
#pragma pack(pop)
static_assert(sizeof(ContactsStepParams) == kOutputParamsSize);
static_assert(offsetof(ContactsStepParams, output_device) == offsetof(OutputStepParams, output_device));
static_assert(offsetof(ContactsStepParams, printer_code) == offsetof(OutputStepParams, printer_code));
static_assert(offsetof(ContactsStepParams, output_file) == offsetof(OutputStepParams, output_file));
static_assert(offsetof(ContactsStepParams, copies) == offsetof(OutputStepParams, copies));
static_assert(offsetof(ContactsStepParams, from_date) == 54);
static_assert(offsetof(ContactsStepParams, to_date) == 62);
static_assert(offsetof(ContactsStepParams, activity_codes) == 70);

// The contact's name as the listing prints it: prefix, first name, middle
// initial and last name, 50 characters; "Sir/Madam" (30) without a name.
std::string format_listing_contact_name(const ContactRecord& contact);

// kDone when the listing ran to its end; kFailed when it could not start or
// its output failed; kInterrupted when it was stopped (the resume key then
// names the company it stopped at).
StepOutcome run_company_activity_listing(StepCall& call);

// How the desk's company report runs the listing: the bands its layout
// may hold, the engine's variant, the code file the desk holds (0: the
// listing opens its own) and the address templates' field numbers.
struct DeskListing {
    uint32_t allowed_bands = ~0u;
    ReportVariant variant = kDeskReport;
    int code_handle = 0;
    std::span<const FieldTranslation> address_fields = kCompanyReportFields;
};

// The listing of one company (the desk's company report) with the output,
// date range and codes of `params`. False when it did not start or was
// stopped.
bool print_company_listing(const CompanyRecord& company, const FieldDictionary& companies,
                           const ContactsStepParams& params, const DeskListing& desk);

inline constexpr StepType kContactsListingStep{
    .name = "CONTACTS",
    .params = StepParams::kOutputRequired,
    .handler = run_company_activity_listing,
    .nothing_selected = empty_report_file_output,
};
