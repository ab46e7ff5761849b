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
// The conditions of a kind-F selection on the record alone, for one whose
// lines test neither activities nor the company: what the two above decide,
// on the record `table` is bound to. Lines are tested only where they can
// change the outcome, so fields the others would fill stay as they are:
// for a look at a copy of the record, not for the record entered.
bool record_passes_conditions(SelectionRun& s, FieldRef* table);
