// The step dispatcher: carries out a task list's steps from the step number
// of the restart record, each by its type name, and keeps the restart record
// on disk so that a run that is cut off resumes at the step it stopped in.
#pragma once

#include "lib/dictionary/field_dictionary.h"
#include "tasks/task_list_records.h"

constexpr int kStopList = 83;      // 'S'
constexpr int kResumeLater = 82;   // 'R'

struct TaskRunContext {
    int task_handle = 0;
    const char* sort_path = "";        // empty: the steps walk the data file itself
    const char* restart_key = nullptr; // name + "RS"
    TaskRestart* restart = nullptr;
    const TaskStepList* steps = nullptr;
    FieldDictionary* contacts = nullptr;
    FieldDictionary* companies = nullptr;
    int ask = 0;                       // 0 in taskrun
    TaskListHeader* header = nullptr;
};

int run_contact_task_steps(TaskRunContext& context);
int run_company_task_steps(TaskRunContext& context);

// Whether a sort field is an activity field (12 to 20): one entry per activity.
bool is_activity_sorted(const TaskListHeader& header);

// A step handler of another subsystem, called with the run and the step.
struct StepCall {
    TaskRunContext* context;
    const TaskStep* step;
    int step_index;                    // step number minus 1
    void* parameters;                  // the parameter record, when the step has one
    void* compiled_formula;            // CompiledCondition of the activity formula
    bool activity_sorted;
    bool company;
};
using StepHandler = int (*)(StepCall& call);

// Handlers are registered by the subsystems that provide them; a step type
// whose handler is absent is reported and passed over.
void register_step_handler(bool company, const char* type_name, StepHandler handler);
