// The step dispatcher of taskrun: the parameter records read by the kind
// the step type names, the activity formula and its date prompts, the
// handler's outcome turned into the list's result, the question after an
// interrupted step and the restart record written after every step.
#include "tasks/step_dispatcher.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "lib/dates/date_messages.h"
#include "platform/console/console.h"
#include "platform/dos/stop_point.h"
#include "tasks/records/run_exit.h"
#include "tasks/run_progress.h"
#include "tasks/selection/condition_check.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/date_conditions.h"

namespace {


bool blank_name(const TaskStep& step) {
    for (char c : step.type_name)
        if (c != ' ' && c != '\0') return false;
    return true;
}

void write_restart(const TaskRunContext& ctx) {
    check_file_error("write", ctx.task_handle, write_record(ctx.task_handle, ctx.restart_key, ctx.restart));
}

int16_t read_parameters(const TaskRunContext& ctx, int step_number, void* buffer, uint16_t size) {
    const TaskFileKey key = step_parameter_key(ctx.header->name, step_number);
    return check_file_error("read", ctx.task_handle, read_record(ctx.task_handle, key.text, buffer, size));
}

// A step the dispatcher could not start: the list and the chain stop, and
// the run ends as one that failed.
StepOutcome refused() {
    note_run_failure(kExitStepFailed);
    return StepOutcome::kStop;
}

// The parameter record a type asks for, read before its handler.
struct StepBuffers {
    std::unique_ptr<OutputStepParams> output;
    std::unique_ptr<DosStepParams> dos;
    std::unique_ptr<CompiledCondition> formula;
};

// Reads what the type names into b and the call; kDone to go on, else
// the step's outcome without its handler.
StepOutcome prepare_parameters(const TaskRunContext& ctx, const StepType& type, int n, StepBuffers& b,
                               StepCall& call) {
    switch (type.params) {
        case StepParams::kNone: break;
        case StepParams::kDos: {
            b.dos.reset(new (std::nothrow) DosStepParams());
            if (!b.dos) {
                show_message_box(kMsgNoMemory);
                return refused();
            }
            const uint16_t size = ctx.side == ListSide::kCompanies ? kCompanyDosParamsSize : kContactDosParamsSize;
            if (read_parameters(ctx, n, b.dos.get(), size) != 0) {
                show_message_box(kMsgStepParamsMissing);
                return refused();
            }
            call.dos = b.dos.get();
            break;
        }
        case StepParams::kOutputOptional:
        case StepParams::kOutputRequired:
            b.output.reset(new (std::nothrow) OutputStepParams());
            if (!b.output) {
                show_message_box(kMsgNoMemory);
                return refused();
            }
            if (read_parameters(ctx, n, b.output.get(), sizeof(OutputStepParams)) != 0) {
                if (type.params == StepParams::kOutputRequired) {
                    show_message_box(kMsgOutputParamsMissing);
                    return refused();
                }
                *b.output = OutputStepParams{};
            }
            call.output = b.output.get();
            break;
    }
    if (type.formula_prompt == nullptr) return StepOutcome::kDone;
    b.formula.reset(new (std::nothrow) CompiledCondition());
    if (!b.formula) {
        show_message_box(kMsgNoMemory);
        return refused();
    }
    OutputStepParams none{};
    OutputStepParams& params = call.output ? *call.output : none;
    char text[sizeof params.activity_formula + 1] = {};
    std::memcpy(text, params.activity_formula, sizeof params.activity_formula);
    if (compile_selection_formula(text, *b.formula) != 0) return refused();
    // A formula that is not blank but names no line would let every activity through.
    if (refuse_empty_formula(text, sizeof params.activity_formula, *b.formula)) return refused();
    const bool company = ctx.side == ListSide::kCompanies;
    const FieldDictionary* dict = company ? ctx.companies : ctx.contacts;
    char why[128];
    if (dict != nullptr && check_formula_lines(*b.formula, params.conditions, *dict, !company, nullptr, nullptr,
                                               why, sizeof why) != 0) {
        report_text(why);
        return refused();
    }
    if (dict) prompt_date_conditions(params.conditions, *dict, type.formula_prompt);
    // Esc at a date prompt: the handler is not called.
    if (run_settings().esc_flag) return StepOutcome::kInterrupted;
    call.formula = b.formula.get();
    return StepOutcome::kDone;
}

// One step: its parameters, its formula and date prompts, then its handler.
StepOutcome run_step(TaskRunContext& ctx, const TaskStep& step, int n, const StepType* type,
                     SortOrder order) {
    if (type == nullptr) return StepOutcome::kDone;
    if (order == SortOrder::kByActivity && type->when_activity_sorted == WhenActivitySorted::kPassedOver) return StepOutcome::kDone;
    if (type->handler == nullptr) {
        const std::string text = std::string("step type ") + type->name + " is not available in this build";
        tell_on_stderr(text.c_str());
        return StepOutcome::kDone;
    }
    StepCall call;
    call.context = &ctx;
    call.step = &step;
    call.step_index = n - 1;
    call.order = order;
    call.side = ctx.side;
    StepBuffers buffers;
    if (StepOutcome early = prepare_parameters(ctx, *type, n, buffers, call); early != StepOutcome::kDone)
        return early;
    return type->handler(call);
}

// The list's result of one step, with the question after an interrupted
// or failed one. *last: this step ends the list.
int step_result(StepOutcome outcome, bool* last) {
    RunSettings& rs = run_settings();
    *last = false;
    switch (outcome) {
        case StepOutcome::kDone: rs.esc_flag = 0; return 0;
        case StepOutcome::kStop: *last = true; return kStopList;
        case StepOutcome::kStopRunAgain: *last = true; return kResumeLater;
        case StepOutcome::kFailed: note_run_failure(kExitStepFailed); break;
        case StepOutcome::kInterrupted: break;
    }
    rs.esc_flag = 1;
    const char answer = static_cast<char>(std::toupper(show_message_box(kMsgStopOrRunAgainQuestion) & 0xFF));
    if (answer == 'R' || answer == 'S') {
        *last = true;
        return answer == 'R' ? kResumeLater : kStopList;
    }
    rs.esc_flag = 0;
    return 0;
}

}  // namespace

bool is_activity_sorted(const TaskListHeader& header) {
    for (uint16_t field : header.sort_fields)
        if (field >= 12 && field <= 20) return true;
    return false;
}

const StepType* find_step_type(const TaskStep& step, const StepTable& table) {
    for (size_t i = 0; i < table.count; ++i) {
        char padded[11];
        std::snprintf(padded, sizeof padded, "%-10s", table.types[i].name);
        if (std::memcmp(padded, step.type_name, 10) == 0) return &table.types[i];
    }
    return nullptr;
}

int16_t read_step_parameters(const StepCall& call, void* buffer, uint16_t size) {
    return read_parameters(*call.context, call.step_index + 1, buffer, size);
}

StepOutcome step_does_nothing(StepCall&) { return StepOutcome::kDone; }

int run_task_steps(TaskRunContext& ctx) {
    const SortOrder order = ctx.side == ListSide::kContacts && is_activity_sorted(*ctx.header)
                                ? SortOrder::kByActivity
                                : SortOrder::kByRecord;
    int result = 0;
    for (;;) {
        // The key bar shows nothing while steps run: the form block holds no labels.
        const int n = (ctx.restart->step[0] - '0') * 10 + (ctx.restart->step[1] - '0');
        if (n < 1 || n > kTaskStepCount) break;
        const TaskStep& step = ctx.steps->steps[n - 1];
        const StepOutcome outcome = run_step(ctx, step, n, find_step_type(step, ctx.types), order);
        // The step is over but the restart record still names it.
        dos::stop_point("step-ended");
        clear_area(22, 1, 23, 78);
        bool last = false;
        result = step_result(outcome, &last);
        if (result != kResumeLater) {
            char next[12];
            std::snprintf(next, sizeof next, "%02d", n + 1);
            std::memcpy(ctx.restart->step, next, 2);
            std::memset(ctx.restart->resume_key, 0, kResumeKeySize);
            clear_step_progress(*ctx.restart);
        }
        // A step that took entries out of the sort file: a resumed run
        // knows the file by what is left of it.
        if (ctx.sort_changed) {
            store_sort_digest(*ctx.restart, sort_file_digest(ctx.sort_path));
            ctx.sort_changed = false;
        }
        if (!blank_name(step)) write_restart(ctx);
        if (last) break;
    }
    write_restart(ctx);
    return result;
}

void run_nothing_selected_steps(TaskRunContext& ctx) {
    for (int n = 1; n <= kTaskStepCount; ++n) {
        const TaskStep& step = ctx.steps->steps[n - 1];
        const StepType* type = find_step_type(step, ctx.types);
        if (type == nullptr || type->nothing_selected == nullptr) continue;
        StepCall call;
        call.context = &ctx;
        call.step = &step;
        call.step_index = n - 1;
        call.side = ctx.side;
        std::unique_ptr<OutputStepParams> output;
        if (type->params == StepParams::kOutputOptional || type->params == StepParams::kOutputRequired) {
            output.reset(new (std::nothrow) OutputStepParams());
            const TaskFileKey key = step_parameter_key(ctx.header->name, n);
            if (!output || read_record(ctx.task_handle, key.text, output.get(), sizeof(OutputStepParams)) != 0)
                continue;
            call.output = output.get();
        }
        type->nothing_selected(call);
    }
}

int run_contact_task_steps(TaskRunContext& context) {
    context.side = ListSide::kContacts;
    return run_task_steps(context);
}

int run_company_task_steps(TaskRunContext& context) {
    context.side = ListSide::kCompanies;
    return run_task_steps(context);
}
