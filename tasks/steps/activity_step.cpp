// The ACTIVITY step: reading (and upgrading) the template, resolving its
// dates, and for each selected contact the lock, the new activity under
// the lowest free sequence and the summary rules by follow-up rule.
#include "tasks/steps/activity_step.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/dates/calendar.h"
#include "lib/dates/relative_dates.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_text.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/date_conditions.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/start_key.h"
#include "tasks/step_dispatcher.h"
#include "tasks/steps/step_walk.h"

namespace {

constexpr char kUserRep[] = "~~~";

bool before(const char* a, const char* b) { return std::memcmp(a, b, kDateSize) < 0; }

// Reads the template; upgrades an older layout in place. 0, or the message
// that refuses it.
int read_template(const StepCall& call, ActivityRecord& buffer) {
    auto& t = reinterpret_cast<ActivityTemplate&>(buffer);
    if (read_step_parameters(call, &buffer, kTemplateBufferSize) != 0) return kMsgTemplateMissing;
    const int task_handle = call.context->task_handle;
    const TaskFileKey key = step_parameter_key(call.context->header->name, call.step_index + 1);
    for (uint16_t old : kOldTemplateLengths) {
        if (t.length != old) continue;
        t.length = kTemplateLength;
        check_file_error("write", task_handle, write_record(task_handle, key.text, &t));
    }
    return t.length == kTemplateLength ? 0 : kMsgTemplateLayout;
}

// The activity and follow-up dates made concrete; false when the step
// must not run (message 211 shown).
bool resolve_template_dates(ActivityTemplate& t) {
    RunSettings& rs = run_settings();
    resolve_date_value(t.activity_date, "Enter the Activity Date");
    bool ok = !rs.esc_flag && !field_is_blank(t.activity_date);
    // A follow-up date is asked for only when the template has a follow-up
    // code; a relative one is always resolved.
    if (ok && (!field_is_blank(t.follow_up_code) || is_relative_date(t.follow_up_date))) {
        resolve_date_value(t.follow_up_date, "Enter the Follow-up Date");
        ok = !rs.esc_flag;
    }
    if (!ok) show_message_box(kMsgNoActivityDate);
    return ok;
}

struct ActivityRun {
    StepFile activities;
    ActivityRecord* activity;
    char rep[3];
    int rule;
    char today[9];
    ~ActivityRun() { close_step_file(activities); }
};

// One contact, under its lock: the activity with the lowest free
// sequence, then the summary written when it changed. The key of the
// activity is noted in the run's progress before each insert is tried, so
// that a resumed run knows whether it was made, and the insert is taken
// back when the contact cannot be written, so that the contact is left as
// it was or whole.
RecordWork add_to_contact(ActivityRun& run, WalkedRecord& r) {
    ContactRecord& c = *reinterpret_cast<ContactRecord*>(r.record);
    ActivityRecord& a = *run.activity;
    const int contacts = r.files.data.handle;
    const int activities = run.activities.handle;
    std::memcpy(a.record_number, c.record_number, kRecordIdSize);
    char key[kActivityKeyLength + 1];
    if (r.resumed != nullptr && noted_activity_stored(activities, *r.resumed, a.activity_code, key)) {
        a.sequence = static_cast<uint8_t>(key[kActivityKeyLength - 1]);
    } else {
        if (field_is_blank(run.rep, sizeof run.rep)) std::memcpy(a.account_rep, c.owner, sizeof a.account_rep);
        else std::memcpy(a.account_rep, run.rep, sizeof a.account_rep);
        const int16_t st = insert_new_activity(activities, a, key, 0, [&](const char* tried) {
            keep_in_flight_note(r, tried, kActivityKeyLength);
        });
        if (st == kNoFreeSequence || check_file_error("write", activities, st) != 0) return RecordWork::kLeft;
    }
    show_step_progress(&c);
    if (!add_to_activity_summary(c, a, run.rule, run.today)) return RecordWork::kLeft;
    std::memcpy(c.changed_date, run.today, kDateSize);
    const int16_t st = write_record(contacts, r.number, &c);
    if (st != 0) {
        // The contact stays as it was: so does its activity list.
        check_file_error("delete", activities, delete_record(activities, key));
        record_change_made(st, "write", contacts, r.passed_over);
    }
    return RecordWork::kLeft;
}

// The walk of ACTIVITY: from the resume key, the key question after each
// contact; the walk is not put back (the contact keeps its place).
constexpr StepWalkForm kActivityWalk{.key_question = kMsgStepKeyQuestion, .writes = WalkWrites::kUnderLock};

}  // namespace

uint16_t template_to_activity(ActivityRecord& buffer, uint16_t fixed_length, uint16_t max_length) {
    auto* bytes = reinterpret_cast<unsigned char*>(&buffer);
    std::memmove(bytes + offsetof(ActivityRecord, activity_date), bytes + offsetof(ActivityTemplate, activity_date),
                 kTemplateMoved);
    const size_t end = offsetof(ActivityTemplate, first_note) - 2 + 68;
    std::memset(bytes + end, 0, kTemplateBufferSize - end);
    char* note = reinterpret_cast<char*>(buffer.notes);
    note[67] = '\0';
    size_t n = std::strlen(note);
    while (n > 0 && note[n - 1] == ' ') note[--n] = '\0';
    // The first line, then one zero byte for each of the 60 lines.
    buffer.length = activity_length(n + kNoteLines, fixed_length, max_length);
    return buffer.length;
}

bool add_to_activity_summary(ContactRecord& c, const ActivityRecord& a, int rule, const char* today) {
    bool changed = false;
    if (field_is_blank(c.first_activity_date) || before(a.activity_date, c.first_activity_date)) {
        std::memcpy(c.first_activity_date, a.activity_date, kDateSize);
        changed = true;
    }
    if (field_is_blank(c.last_activity_date) || !before(a.activity_date, c.last_activity_date)) {
        std::memcpy(c.last_activity_date, a.activity_date, kDateSize);
        std::memcpy(c.last_activity_code, a.activity_code, sizeof c.last_activity_code);
        changed = true;
    }
    const char* f = a.follow_up_date;   // date and code: 11 characters in a row
    const char* n = c.next_follow_up;
    bool replace = false;
    bool counts = true;
    switch (rule) {
        case kLeaveFollowUp: break;
        case 2: replace = !before(f, n); break;
        case 4: replace = (before(f, n) && !field_is_blank(f, kDateSize)) || field_is_blank(n, kDateSize); break;
        case 5: replace = std::memcmp(a.activity_date, today, kDateSize) == 0 && !field_is_blank(f, kDateSize); break;
        case 7:
        case 8: replace = true, counts = false; break;
        default: replace = before(f, n); break;   // N sorts after F
    }
    if (replace) {
        std::memcpy(c.next_follow_up, f, kFollowUpSize);
        changed = changed || counts;
    }
    return changed;
}

StepOutcome add_activity_to_selected_contacts(StepCall& call) {
    RunSettings& rs = run_settings();
    ActivityRun run{};
    today_text(run.today);
    clear_area(9, 1, 20, 78);
    show_message_at(10, 10, rs.prompt_colour, kMsgAddingActivities);
    show_message_at(19, 10, rs.prompt_colour, kMsgPressToInterrupt);
    std::unique_ptr<ActivityRecord> activity(new (std::nothrow) ActivityRecord());
    std::unique_ptr<ContactRecord> contact(new (std::nothrow) ContactRecord());
    if (!activity || !contact) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    run.activity = activity.get();
    if (int refused = read_template(call, *activity)) {
        show_message_box(refused);
        return StepOutcome::kFailed;
    }
    rs.esc_flag = 0;
    auto& t = reinterpret_cast<ActivityTemplate&>(*activity);
    if (!resolve_template_dates(t)) return rs.esc_flag ? StepOutcome::kInterrupted : StepOutcome::kFailed;
    if (!open_step_file(run.activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat"))
        return StepOutcome::kFailed;
    std::memcpy(run.rep, t.account_rep, sizeof run.rep);
    if (std::memcmp(run.rep, kUserRep, sizeof run.rep) == 0) std::memcpy(run.rep, rs.user_code, sizeof run.rep);
    const bool completed = !field_is_blank(t.completed_on, 6);
    const FileControlBlock* p4 = file_block(run.activities.handle);
    template_to_activity(*activity, p4 ? p4->fixed_record_length : 0, p4 ? p4->max_record_length : 0);
    run.rule = completed ? kLeaveFollowUp : rs.follow_up_rule;
    return walk_selection(
        call, kActivityWalk, [&](WalkedRecord& r) { return add_to_contact(run, r); },
        reinterpret_cast<unsigned char*>(contact.get()), sizeof(ContactRecord));
}
