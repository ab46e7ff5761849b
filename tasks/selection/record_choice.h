// Choosing the records of a selection: one contact (with its company and
// its activities, where the conditions name them) or one company tested
// against the compiled conditions, and the entries it gets in the sort
// file under its sort key (one per activity on an activity sort).
#pragma once

#include "tasks/selection/selection_run.h"

// The contact in the record buffer: 1 when at least one entry was added.
// kind 'F' tests the conditions; the other kinds take it as it is.
// with_company: read the contact's company for the lines that test it.
int add_contact_if_selected(SelectionRun& s, char kind, bool with_company);
// The company in the record buffer, in one pass.
int add_company_if_selected(SelectionRun& s, char kind);
