// The task-list runners: a chain of contact (P7.DAT) or company (CP7.DAT)
// task lists, each selected into the sort file and its steps dispatched.
#pragma once

#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

// How a chain ended: it ran (whatever its lists did), or its first list
// is not in the task file.
enum class ChainEnd { kRan, kListNotFound };

// What compdesk's runner of company lists does beyond taskrun's; taskrun
// runs with the default.
struct ChainForm {
    // An attended list with a restart record asks message 225: Y resumes
    // at once over the old sort file, without a new selection.
    bool asks_to_resume = false;
    // After R the restart record and the sort file stay for the next run.
    bool keeps_state_on_run_again = false;
    // "Prior Task: " and the list that ran before, from the second list on.
    bool shows_prior_task = false;
    // At the end of an attended run, message 228: Y keeps the sort file.
    bool asks_to_keep_sort_file = false;
    // The ask flag of attended lists is 1 (the selection and the steps ask).
    bool asks = false;
    // How the steps' walk over the data file tests the start key.
    StartRange range = StartRange::kTaskrun;
    // A program that ends with its chain: every other file is closed and
    // the sort file gone before the last restart record is deleted, so
    // that once the run's end is on disk the process has next to nothing
    // left to do (a kill after the deletion starts the list afresh).
    bool ends_with_chain = false;
    const char* open_text = nullptr;     // nullptr: the runner's own texts
    const char* reopen_text = nullptr;
};

// The chain from the list named (blank-padded to 10 characters); types:
// the program's step types for that kind of list.
ChainEnd run_contact_task_list(const char* list_name, const StepTable& types, const ChainForm& form = ChainForm{});
ChainEnd run_company_task_list(const char* list_name, const StepTable& types, const ChainForm& form = ChainForm{});


// A date-valued start key resolved before the selection: relative dates
// become dates, a blank one is asked for (Esc sets esc_flag).
void resolve_start_key_date(TaskListHeader& header);

// Makes the key set-up of kind "05" or "35" the current one.
void load_key_setup(const char* kind);
