// The run-time criteria of a report edited from the report-choice form:
// the output part on "OPFM39", then the activity conditions in the
// criterion editor; the record stored or deleted at the end.
#pragma once

#include "desk/reports/report_criteria.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/records/definition_header.h"
#include "lib/settings/settings_records.h"

// Edits and stores the criteria of the report `header` names; returns
// after F10 (stored, or deleted at the defaults) or Esc (nothing stored).
// `criteria` holds the record as it was left.
void edit_report_criteria(int control_handle, int parm_handle, const SystemParameters& parameters,
                          const DefinitionHeader& header, const FieldDictionary& dictionary,
                          ReportCriteria& criteria);
