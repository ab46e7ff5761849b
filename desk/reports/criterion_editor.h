// The activity conditions of a run-time criteria record on the screen:
// the expression on rows 7 and 8 and one page of nine conditions on rows
// 10 to 18, and the criterion editor that moves over them.
#pragma once

#include <cstdint>

#include "desk/reports/report_criteria.h"
#include "lib/dictionary/field_dictionary.h"

constexpr int kConditionsPerPage = 9;
constexpr int kCriteriaPositions = 29;   // two expression lines, then three per condition row
// The field-number limit the desk gives: the activity fields 12 to 20.
constexpr int kDeskCriteriaFieldLimit = 21;

// Draws the expression and the page of conditions from `first` (0, 9, 18).
void show_report_criteria(const char* expression, const ConditionLine* conditions, int first,
                          const FieldDictionary& dictionary);

// How the form that opens the editor ends it.
struct CriterionEditorForm {
    bool f5_labelled = false;     // F5 checks and ends it as F10 does
    bool home_to_expression = false;   // Home goes to the expression instead of ending
};

// Edits the expression and conditions of `criteria`; returns the key that
// ended it: Esc at once, or F10 (F3, a labelled F5) or Home once the
// expression has passed its check. Fields from 12 to limit - 1 are allowed.
uint16_t edit_report_criterion(ReportCriteria& criteria, const FieldDictionary& dictionary, int limit,
                               const CriterionEditorForm& form);
