// The dispatcher's entries for the record-changing steps: each handler
// unpacks the step call into the step's own arguments. One table, one loop.
#include "tasks/steps/record_steps.h"

#include <iterator>

#include "tasks/step_dispatcher.h"
#include "tasks/steps/activity_step.h"
#include "tasks/steps/delete_activities_step.h"
#include "tasks/steps/delete_steps.h"
#include "tasks/steps/update_step.h"

namespace {

// A run without contact records has nothing to update and returns 0 before the pointer is
// followed.
int contact_update(StepCall& call) {
    TaskRunContext& c = *call.context;
    if (c.contacts == nullptr) return 0;
    return update_selected_contacts(c.task_handle, *c.restart, c.sort_path, call.step_index, *c.contacts, *c.header);
}

int company_update(StepCall& call) {
    TaskRunContext& c = *call.context;
    if (c.companies == nullptr) return 0;
    return update_selected_companies(c.task_handle, *c.restart, c.sort_path, call.step_index, *c.companies,
                                     *c.header);
}

// The whole-record deletes are given the run's ask flag but, unlike the updates, neither the
// restart record nor the step index.
int contact_delete(StepCall& call) {
    return delete_selected_contacts(call.context->sort_path, call.context->ask, *call.context->header);
}

int company_delete(StepCall& call) {
    return delete_selected_companies(call.context->sort_path, call.context->ask, *call.context->header);
}

int company_delete_all(StepCall& call) {
    return delete_companies_with_contacts(call.context->sort_path, call.context->ask, *call.context->header);
}

int contact_activity(StepCall& call) {
    TaskRunContext& c = *call.context;
    return add_activity_to_selected_contacts(c.task_handle, *c.restart, c.sort_path, call.step_index, *c.header);
}

// An activity-sorted list, or a call lacking contacts, parameters or a compiled condition, deletes
// nothing and returns 0. The two casts are unchecked: the caller must have put exactly these types
// behind the pointers.
int contact_delete_activities(StepCall& call) {
    TaskRunContext& c = *call.context;
    if (call.activity_sorted || c.contacts == nullptr || call.parameters == nullptr || call.compiled_formula == nullptr)
        return 0;
    return delete_selected_activities(c.sort_path, *static_cast<const CompiledCondition*>(call.compiled_formula),
                                      *static_cast<OutputStepParams*>(call.parameters), *c.contacts, *c.restart,
                                      *c.header);
}

// The flag and the name together pick the handler, as UPDATE and DELETE exist for both contacts
// and companies.
struct RecordStep {
    bool company;
    const char* name;
    StepHandler handler;
};

// A new record step needs a row here and nothing more, since the registering loop takes the table
// as it is. ACTIVITY and DELETE ACT are entered for contacts alone, DELETE ALL for companies
// alone.
constexpr RecordStep kRecordSteps[] = {
    {false, "UPDATE", contact_update},
    {false, "DELETE", contact_delete},
    {false, "ACTIVITY", contact_activity},
    {false, "DELETE ACT", contact_delete_activities},
    {true, "UPDATE", company_update},
    {true, "DELETE", company_delete},
    {true, "DELETE ALL", company_delete_all},
};

}  // namespace

// Must run before a step of these names is dispatched. Later calls return at once, so no handler
// is registered twice.
void register_record_steps() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const RecordStep& s : kRecordSteps) register_step_handler(s.company, s.name, s.handler);
}
