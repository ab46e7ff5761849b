// DELETE ACT: the walk over the selected contacts, each contact's
// activities read in key order and deleted when they pass the filter, and
// the summary refreshed for every contact that lost one.
#include "tasks/steps/delete_activities_step.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/files/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/steps/follow_up_refresh.h"
#include "tasks/steps/step_walk.h"

namespace {

struct DeleteActRun {
    StepWalkFiles walk;
    StepFile activities;
    ContactRecord* contact;
    ActivityRecord* activity;
    FieldRef table[kDictionarySlots] = {};
    char today[9];
    int passed_over = 0;
};

// The contact's activities that pass, deleted; true when one went.
bool delete_passing(DeleteActRun& run, const CompiledCondition& formula, OutputStepParams& params,
                    const FieldDictionary& dictionary) {
    const int p4 = run.activities.handle;
    ActivityRecord& a = *run.activity;
    const RecordKey number = record_key(run.contact);
    bool deleted = false;
    check_file_error("start 4", p4, start_read(p4, 0, number.text));
    for (;;) {
        std::memset(&a, 0, sizeof a);
        if (check_file_error("read_forward", p4, read_forward(p4, 0, &a, sizeof a)) != 0) break;
        if (std::memcmp(a.record_number, run.contact->record_number, kRecordIdSize) != 0) break;
        // The filter works on the activity in place: keep its key first.
        char key[kActivityKeyLength + 1] = {};
        std::memcpy(key, a.record_number, kActivityKeyLength);
        char date[kDateSize + 1] = {};
        std::memcpy(date, a.activity_date, kDateSize);
        if (!activity_passes_filter_in_place(a, params, run.table, formula, dictionary)) continue;
        if (check_file_error("delete", p4, delete_record(p4, key)) != 0) continue;
        char shown[24];
        std::snprintf(shown, sizeof shown, " %s", format_date(date));
        write_text_at(14, 20, run_settings().data_colour, shown, 0);
        deleted = true;
        check_file_error("start 5", p4, start_read(p4, 0, key));
    }
    return deleted;
}

void delete_for_contact(DeleteActRun& run, const CompiledCondition& formula, OutputStepParams& params,
                        const FieldDictionary& dictionary) {
    ContactRecord& c = *run.contact;
    const int p1 = run.walk.data.handle;
    const RecordKey number = record_key(&c);
    if (!can_change_record(&c, offsetof(ContactRecord, owner))) return;
    if (take_record_lock(p1, number.text, &run.passed_over) != 0) return;
    if (run_settings().multi_user > 1 &&
        check_file_error("read", p1, read_record(p1, number.text, &c, sizeof c)) != 0) {
        release_record_lock(p1, number.text);
        return;
    }
    show_step_progress(&c);
    if (delete_passing(run, formula, params, dictionary))
        refresh_contact_follow_up(p1, run.activities.handle, *run.activity, c, run.today);
    release_record_lock(p1, number.text);
}

}  // namespace

int delete_selected_activities(const char* sort_path, const CompiledCondition& formula, OutputStepParams& params,
                               const FieldDictionary& dictionary, TaskRestart& restart, const TaskListHeader& header) {
    RunSettings& rs = run_settings();
    rs.esc_flag = 1;
    std::unique_ptr<ContactRecord> contact(new (std::nothrow) ContactRecord());
    std::unique_ptr<ActivityRecord> activity(new (std::nothrow) ActivityRecord());
    std::unique_ptr<DeleteActRun> run(new (std::nothrow) DeleteActRun());
    if (!contact || !activity || !run) {
        show_message_box(kMsgNoMemory);
        return 27;
    }
    run->contact = contact.get();
    run->activity = activity.get();
    bind_contact_fields(run->table, dictionary, reinterpret_cast<unsigned char*>(contact.get()), activity.get());
    if (!open_step_file(run->walk.data, rs.data_dir, "P1.DAT", kModeNormal, "open p1.dat") ||
        !open_step_walk(run->walk, sort_path, kModeReadOnly) ||
        !open_step_file(run->activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat")) {
        close_step_file(run->activities);
        close_step_walk(run->walk);
        return 27;
    }
    rs.esc_flag = 0;
    today_text(run->today);
    run->walk.key_path = run->walk.sort_walk() ? 0 : data_walk_key_path(header);
    const int walk = run->walk.walk();
    const bool positioned = start_selection_scan(walk, header, restart.resume_key, kDeleteActivityScan) !=
                            kWalkKeyOutsideSetup;
    char value[kWalkValueSize] = {};
    std::memcpy(value, header.start_key.start_value, strnlen(header.start_key.start_value, kWalkValueSize - 1));
    for (char& ch : value) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const int value_length = static_cast<int>(std::strlen(value));
    char key[kWalkKeySize] = {};
    clear_area(10, 1, 20, 78);
    while (positioned && rs.esc_flag == 0 &&
           next_selected_record(run->walk.data.handle, walk, contact.get(), 0, nullptr, header, value, value_length,
                                key, kDeleteActivityScan))
        delete_for_contact(*run, formula, params, dictionary);
    if (rs.esc_flag) read_key(walk, restart.resume_key);
    close_step_file(run->activities);
    close_step_walk(run->walk);
    clear_area(4, 1, 20, 78);
    show_passed_over(run->passed_over);
    return 0;
}
