// The step dispatcher of taskrun: the two tables of step types, the
// parameter records, the DOS and WAIT UNTIL steps, the question after an
// interrupted step and the restart record written after every step.
#include "tasks/step_dispatcher.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dos/dos_command.h"
#include "lib/files/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/wait_until.h"

namespace {

// What a step reads before its handler runs.
enum class Params {
    kNone,            // nothing, or the handler reads its own
    kDos,             // DosStepParams; missing: message 212, stop
    kOutputOptional,  // OutputStepParams; missing: go on zero-filled
    kOutputRequired,  // OutputStepParams; missing: message 215, stop
};

// Which built-in work a step is, when it is the dispatcher's own.
enum class Builtin { kNone, kDos, kWaitUntil, kNothing };

struct StepType {
    const char* name;
    Params params;
    bool compiles_formula;        // compiles the activity formula and asks its dates
    const char* date_prompt;      // the prefix of those date prompts
    bool skipped_when_activity_sorted;
    Builtin builtin;
};

const StepType kContactSteps[] = {
    {"DOS", Params::kDos, false, nullptr, false, Builtin::kDos},
    {"EXPORT", Params::kOutputOptional, true, "Export activity records if", true, Builtin::kNone},
    {"REPORT", Params::kOutputRequired, true, "Print activity records if", false, Builtin::kNone},
    {"LETTER", Params::kOutputRequired, false, nullptr, true, Builtin::kNone},
    {"UPDATE", Params::kNone, false, nullptr, true, Builtin::kNone},
    {"DELETE", Params::kNone, false, nullptr, true, Builtin::kNone},
    {"CONTACT", Params::kNone, false, nullptr, false, Builtin::kNothing},
    {"ACTIVITY", Params::kNone, false, nullptr, true, Builtin::kNone},
    {"PAUSE", Params::kNone, false, nullptr, false, Builtin::kNothing},
    {"IMPORT", Params::kNone, false, nullptr, false, Builtin::kNone},
    {"WAIT UNTIL", Params::kNone, false, nullptr, false, Builtin::kWaitUntil},
    {"AUTO LTR", Params::kOutputRequired, false, nullptr, true, Builtin::kNone},
    {"DELETE ACT", Params::kOutputRequired, true, "Delete activity records if", true, Builtin::kNone},
    {"FAX LETTER", Params::kOutputRequired, false, nullptr, true, Builtin::kNone},
    {"REMOTE", Params::kOutputOptional, true, "Export activity records if", true, Builtin::kNone},
};

const StepType kCompanySteps[] = {
    {"DOS", Params::kDos, false, nullptr, false, Builtin::kDos},
    {"EXPORT", Params::kNone, false, nullptr, false, Builtin::kNone},
    {"REPORT", Params::kOutputRequired, true, "Print activity records if", false, Builtin::kNone},
    {"CONTACTS", Params::kOutputRequired, false, nullptr, false, Builtin::kNone},
    {"UPDATE", Params::kNone, false, nullptr, false, Builtin::kNone},
    {"DELETE", Params::kNone, false, nullptr, false, Builtin::kNone},
    {"XXXXXXXXXX", Params::kNone, false, nullptr, false, Builtin::kNothing},
    {"XXXXXXXXXX", Params::kNone, false, nullptr, false, Builtin::kNothing},
    {"PAUSE", Params::kNone, false, nullptr, false, Builtin::kNothing},
    {"IMPORT", Params::kNone, false, nullptr, false, Builtin::kNone},
    {"WAIT UNTIL", Params::kNone, false, nullptr, false, Builtin::kWaitUntil},
    {"XXXXXXXXXX", Params::kNone, false, nullptr, false, Builtin::kNothing},
    {"DELETE ALL", Params::kNone, false, nullptr, false, Builtin::kNone},
    {"REMOTE", Params::kNone, false, nullptr, false, Builtin::kNone},
};

struct Registered {
    bool company;
    std::string name;
    StepHandler handler;
};

std::vector<Registered>& registered() {
    static std::vector<Registered> handlers;
    return handlers;
}

StepHandler handler_for(bool company, const char* name) {
    for (const Registered& r : registered())
        if (r.company == company && r.name == name) return r.handler;
    return nullptr;
}

// The step type whose name equals the entry's 10 characters exactly (the
// stored name is blank-padded; case matters).
const StepType* find_step_type(const TaskStep& step, const StepType* table, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char padded[11];
        std::snprintf(padded, sizeof padded, "%-10s", table[i].name);
        if (std::memcmp(padded, step.type_name, 10) == 0) return &table[i];
    }
    return nullptr;
}

bool blank_name(const TaskStep& step) {
    for (char c : step.type_name)
        if (c != ' ' && c != '\0') return false;
    return true;
}

void write_restart(const TaskRunContext& ctx) {
    check_file_error("write", ctx.task_handle,
                     write_record(ctx.task_handle, ctx.restart_key, ctx.restart));
}

int read_parameters(const TaskRunContext& ctx, int step_number, void* buffer, uint16_t size) {
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%2d", ctx.header->name, (step_number + 9) % 100);
    int16_t st = read_record(ctx.task_handle, key, buffer, size);
    return check_file_error("read", ctx.task_handle, st);
}

int run_dos_step(const TaskRunContext& ctx, int step_number, bool company) {
    DosStepParams params{};
    const uint16_t size = company ? kCompanyDosParamsSize : kContactDosParamsSize;
    if (read_parameters(ctx, step_number, &params, size) != 0) {
        show_message_box(212);
        return kStopList;
    }
    std::string command(params.command, strnlen(params.command, size - 14u));
    while (!command.empty() && (command.back() == ' ' || static_cast<unsigned char>(command.back()) < 32))
        command.pop_back();
    if (!command.empty()) run_dos_command(command.c_str(), "");
    return 0;
}

// One step: its parameters, its formula and date prompts, then its handler.
int run_step(TaskRunContext& ctx, const TaskStep& step, int n, const StepType* type, bool company,
             bool activity_sorted) {
    if (type == nullptr) return 0;
    if (activity_sorted && type->skipped_when_activity_sorted) return 0;
    switch (type->builtin) {
        case Builtin::kNothing: return 0;
        case Builtin::kDos: return run_dos_step(ctx, n, company);
        case Builtin::kWaitUntil: wait_until(step.parameter, company); return 0;
        case Builtin::kNone: break;
    }
    StepHandler handler = handler_for(company, type->name);
    if (handler == nullptr) {
        std::fprintf(stderr, "step type %s is not available in this build\n", type->name);
        return 0;
    }
    OutputStepParams params{};
    if (type->params != Params::kNone && read_parameters(ctx, n, &params, sizeof params) != 0 &&
        type->params == Params::kOutputRequired) {
        show_message_box(215);
        return kStopList;
    }
    CompiledCondition formula{};
    if (type->compiles_formula) {
        char text[sizeof params.activity_formula + 1] = {};
        std::memcpy(text, params.activity_formula, sizeof params.activity_formula);
        if (compile_selection_formula(text, formula) != 0) return kStopList;
        const FieldDictionary* dict = company ? ctx.companies : ctx.contacts;
        if (dict) prompt_date_conditions(params.conditions, *dict, type->date_prompt);
        if (run_settings().esc_flag) return 0;
    }
    StepCall call{&ctx, &step, n - 1, &params, &formula, activity_sorted, company};
    return handler(call);
}

int run_steps(TaskRunContext& ctx, bool company) {
    const StepType* table = company ? kCompanySteps : kContactSteps;
    const size_t count = company ? std::size(kCompanySteps) : std::size(kContactSteps);
    const bool activity_sorted = !company && is_activity_sorted(*ctx.header);
    RunSettings& rs = run_settings();
    int result = 0;
    for (;;) {
        // The key bar shows nothing while steps run: the form block holds no labels.
        const int n = (ctx.restart->step[0] - '0') * 10 + (ctx.restart->step[1] - '0');
        if (n < 1 || n > kTaskStepCount) break;
        const TaskStep& step = ctx.steps->steps[n - 1];
        result = run_step(ctx, step, n, find_step_type(step, table, count), company, activity_sorted);
        clear_area(22, 1, 23, 78);
        if (result != kResumeLater && result != kStopList) result = 0;
        bool last = result == kStopList;
        if (rs.esc_flag) {
            const char answer = static_cast<char>(std::toupper(show_message_box(224) & 0xFF));
            if (answer == 'R' || answer == 'S') {
                result = answer == 'R' ? kResumeLater : kStopList;
                last = true;
            } else {
                rs.esc_flag = 0;
                result = 0;
            }
        }
        if (result != kResumeLater) {
            char next[12];
            std::snprintf(next, sizeof next, "%02d", n + 1);
            std::memcpy(ctx.restart->step, next, 2);
            std::memset(ctx.restart->resume_key, 0, kResumeKeySize);
        }
        if (!blank_name(step)) write_restart(ctx);
        if (last) break;
    }
    write_restart(ctx);
    return result;
}

}  // namespace

bool is_activity_sorted(const TaskListHeader& header) {
    for (uint16_t field : header.sort_fields)
        if (field >= 12 && field <= 20) return true;
    return false;
}

void register_step_handler(bool company, const char* type_name, StepHandler handler) {
    registered().push_back(Registered{company, type_name, handler});
}

int run_contact_task_steps(TaskRunContext& context) { return run_steps(context, false); }

int run_company_task_steps(TaskRunContext& context) { return run_steps(context, true); }
