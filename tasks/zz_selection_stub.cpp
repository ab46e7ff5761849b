/*
 * Selects no contacts or companies: both functions ignore their arguments and return 0.
 */
#include "tasks/task_list_records.h"
#include "lib/dictionary/field_dictionary.h"
int select_contacts(int, TaskListHeader*, const char*, FieldDictionary*, FieldDictionary*, int) { return 0; }
int select_companies(int, TaskListHeader*, const char*, FieldDictionary*, int) { return 0; }
