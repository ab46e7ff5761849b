// The company address block: a company's eight address lines laid out by
// its country's template. Templates name the contact's field numbers; the
// company's fields stand in for them by a translation (the report's and
// the CONTACTS listing's differ in one number), and the shared library's
// address block does the rest, by its own rules.
#pragma once

#include <cstdint>
#include <span>

#include "lib/merge/address_block.h"
#include "reports/report_run.h"

struct FieldTranslation {
    int contact;   // the number a template writes
    int company;   // the company's field that stands for it
};
inline constexpr FieldTranslation kCompanyReportFields[] = {{43, 33}, {44, 34}, {50, 38}, {52, 40}};
inline constexpr FieldTranslation kListingFields[] = {{49, 33}, {44, 34}, {50, 38}, {52, 40}};

// The company's fields under the contact's numbers: 1 to 31 as they are,
// the translated ones, and nothing under any other number.
struct CompanyAddressView {
    FieldDictionary dictionary{};
    FieldRef refs[kDictionarySlots] = {};
    unsigned char none[8] = {};
};

void build_company_address_view(CompanyAddressView& view, const RecordFields& company,
                                std::span<const FieldTranslation> translation);

// The eight lines into `out`; 0, or the country record's read status with
// the block left empty.
int16_t build_company_address_block(char out[kAddressBlockSize], const CompanyAddressView& view,
                                    const unsigned char* company, int code_handle);
