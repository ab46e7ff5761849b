// What a step type is: one entry of a table of step types (its name, the
// parameter record the dispatcher reads for it, the prompt of its activity
// formula, whether an activity sort passes it over, and its handler), the
// call a handler receives and the one outcome it returns.
//
// How a new step plugs in:
//   1. Beside the step's own code, export its entry, e.g. in
//      reports/contact_report.h:
//        StepOutcome run_contact_report(StepCall& call);
//        inline constexpr StepType kContactReportStep{.name = "REPORT",
//            .params = StepParams::kOutputRequired, .formula_prompt = "Print activity records if",
//            .handler = run_contact_report};
//   2. Put the entry in the program's table in place of the one that has
//      no handler yet (taskrun: tasks/taskrun_main.cpp; compdesk: its own
//      table in desk/). A table is an ordered array of entries.
//   3. The handler finds the run in call.context, its parameter record in
//      call.output or call.dos (already read, as StepParams says), the
//      compiled activity formula in call.formula, and walks the selection
//      with walk_selection (tasks/steps/step_walk.h). It shows its own
//      messages and returns one StepOutcome; it never sets esc_flag to
//      report its result and never writes the restart record itself: the
//      dispatcher turns the outcome into the run's status, asks message
//      224 after an interrupted or failed step, and keeps the restart record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"
#include "tasks/records/condition_records.h"
#include "tasks/records/task_list_records.h"
#include "tasks/selection/start_key.h"

// What the dispatcher reads before the handler runs, and what a missing
// record means.
enum class StepParams {
    kNone,            // nothing, or the handler reads its own record
    kDos,             // DosStepParams; missing: message 212, the list stops
    kOutputOptional,  // OutputStepParams; missing: the handler gets it zero-filled
    kOutputRequired,  // OutputStepParams; missing: message 215, the list stops
};

// The one result of a handler.
enum class StepOutcome {
    kDone,          // ran to its end
    kInterrupted,   // the user broke it off: message 224 follows
    kStop,          // stop this list and the chain (83, S)
    kStopRunAgain,  // stop, the step left to run again (82, R)
    kFailed,        // could not run: asked about as an interrupted step, never a success
};

struct StepType;

// Which file a task list works on: P1.DAT or P2.DAT.
enum class ListSide : uint8_t { kContacts, kCompanies };

// Whether the list's sort puts each contact once per selected activity.
enum class SortOrder : uint8_t { kByRecord, kByActivity };

// What a list sorted by activity does with a step type.
enum class WhenActivitySorted : uint8_t { kRuns, kPassedOver };

// The step types a run looks names up in.
struct StepTable {
    const StepType* types = nullptr;
    size_t count = 0;
};

template <size_t N>
constexpr StepTable step_table(const StepType (&types)[N]) {
    return StepTable{types, N};
}

// The run that the dispatcher carries out the steps of.
struct TaskRunContext {
    int task_handle = 0;
    const char* sort_path = "";        // empty: the steps walk the data file itself
    const char* restart_key = nullptr; // name + "RS"
    TaskRestart* restart = nullptr;
    const TaskStepList* steps = nullptr;
    FieldDictionary* contacts = nullptr;
    FieldDictionary* companies = nullptr;
    int ask = 0;                       // 0 in taskrun; compdesk: 1 unless the list is unattended
    TaskListHeader* header = nullptr;
    ListSide side = ListSide::kContacts;
    StartRange range = StartRange::kTaskrun;  // how a walk over the data file tests the start key
    StepTable types;                   // the program's table for this kind of list
    bool sort_changed = false;         // a step deleted sort entries: the sort file's digest is taken again
};

// One call of a handler.
struct StepCall {
    TaskRunContext* context = nullptr;
    const TaskStep* step = nullptr;
    int step_index = 0;                         // step number minus 1
    OutputStepParams* output = nullptr;         // StepParams kOutputOptional / kOutputRequired
    const DosStepParams* dos = nullptr;         // StepParams kDos
    const CompiledCondition* formula = nullptr; // the activity formula, where the type has a prompt
    SortOrder order = SortOrder::kByRecord;
    ListSide side = ListSide::kContacts;
};

using StepHandler = StepOutcome (*)(StepCall& call);

// An entry is written with named fields; those left out take these values.
struct StepType {
    const char* name = "";                  // as stored, compared blank-padded to 10, case kept
    StepParams params = StepParams::kNone;
    const char* formula_prompt = nullptr;   // nullptr: no activity formula; else the date prompts' prefix
    WhenActivitySorted when_activity_sorted = WhenActivitySorted::kRuns;
    StepHandler handler = nullptr;          // nullptr: "step type NAME is not available in this build"
    // Called instead of the handler when the list's selection chose
    // nothing (with the parameter record read, no formula, no walk); a
    // step whose output an uninterrupted run replaces empties it here.
    StepHandler nothing_selected = nullptr;
};

// The handler of the steps that do nothing in a task list (CONTACT, and
// PAUSE in taskrun), and the entry of such a step.
StepOutcome step_does_nothing(StepCall& call);
constexpr StepType passive_step(const char* name) { return StepType{.name = name, .handler = step_does_nothing}; }
// A type that this build does not have: named in the table, no handler.
constexpr StepType missing_step(const char* name) { return StepType{.name = name}; }
