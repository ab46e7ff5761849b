// Making the dates of a task list concrete just before a run: relative
// dates resolved, blank dates asked for at row 22. An Esc at a prompt sets
// the run settings' esc_flag, which tells the caller to give up.
#pragma once

#include "lib/dictionary/field_dictionary.h"
#include "tasks/records/condition_records.h"

// A relative value (a '~' anywhere in its 8 characters) becomes its date;
// a blank one is asked for, starting from today. Sets or clears esc_flag
// only when it asks.
void resolve_date_value(char* value, const char* prompt);

// Every date line of an output step's activity conditions, in order, with
// the prompt "%s %-15.15s %2.2s" (prefix, field name, test); stops when
// esc_flag is set, unless `esc_stops` is false (the desk: Esc keeps the
// date typed so far and the next line is asked).
void prompt_date_conditions(ConditionLine lines[kConditionLines], const FieldDictionary& dictionary,
                            const char* prefix, bool esc_stops = true);
// The same for a selection: a line whose line file is '2' names a field of
// the company dictionary when one is given.
void prompt_selection_date_conditions(ConditionLine lines[kConditionLines], const FieldDictionary& contacts,
                                      const FieldDictionary* companies, const char* line_files, const char* prefix,
                                      bool esc_stops = true);
