// Selecting a task list's records into the per-user sort file: the walk
// along the start key with its progress lines and key question, and the
// four selection kinds (all, by conditions, a sample, picked by hand). The
// sort key, the sort file and the test of each record have modules of
// their own (sort_key, sort_file, record_choice).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "lib/messages/message_numbers.h"
#include "tasks/selection/selection_result.h"
#include "tasks/records/task_list_records.h"

constexpr char kSelectPromptPrefix[] = "Select Contacts if";

// Messages of the selection.

// Returns kSelectionMade when the steps are to run (a selection was made,
// the existing sort file is kept, or no sort file is used: empty path),
// else kSelectionNone or kSelectionFailed. A list of kind 'F' without its
// selection record, one cut short, a condition line with a test that is
// none of the nine or a field the dictionary does not have, and a formula
// that does not compile are refused with a message. sort_path may be
// cleared; ask is 0 from taskrun's runners.
int select_contacts(int task_handle, const TaskListHeader& header, char* sort_path, const FieldDictionary& contacts,
                    const FieldDictionary* companies, int ask);
int select_companies(int task_handle, const TaskListHeader& header, char* sort_path,
                     const FieldDictionary& companies, int ask);
