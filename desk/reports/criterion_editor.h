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

// Edits the expression and conditions of `criteria` on the current form;
// returns the key that ended it: Esc at once, or F10 (also for F3), F5
// when the form labels it, or Home once the expression has passed its
// check (on "OPFM31" and "OPFMDC" Home goes to the expression instead).
// Fields from 12 to limit - 1 are allowed; F7 on a field number asks
// (message 396) for activity or contact fields when the limit is above 21.
uint16_t edit_report_criterion(ReportCriteria& criteria, const FieldDictionary& dictionary, int limit);
