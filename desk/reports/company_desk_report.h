// The desk's company report: the company on the screen with its contacts
// and its activities of a date range and codes asked on a form, to the
// output of the MASTER definition's run-time criteria.
#pragma once

#include "lib/records/contact_record.h"

// The company screen's Reports key; P3.DAT is the desk's.
void print_company_report(const CompanyRecord& company, int code_handle);
