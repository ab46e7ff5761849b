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
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/rights/record_rights.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/activity_filter.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_key.h"
#include "tasks/steps/follow_up_refresh.h"
#include "tasks/steps/step_walk.h"

namespace {

struct DeleteActRun {
    StepFile activities;
    ContactRecord* contact;
    ActivityRecord* activity;
    FieldRef table[kDictionarySlots] = {};
    char today[9];
    ~DeleteActRun() { close_step_file(activities); }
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

// The walk of DELETE ACT: its own form of the selection iterator (message
// 262, the start value upper-cased and compared without regard to case),
// from the resume key; the contact keeps its place.
constexpr StepWalkForm kDeleteActWalk{
    .scan = ScanForm{.resume_start_text = "start 1",
                     .key_start_text = "start 2",
                     .report_read_key = false,
                     .upper_key = false,
                     .caseless = true},
    .upper_value = true,
    .key_question = kMsgDeleteActKeyQuestion,
    .writes = WalkWrites::kUnderLock,
};

}  // namespace

StepOutcome delete_selected_activities(StepCall& call) {
    RunSettings& rs = run_settings();
    const FieldDictionary* dictionary = call.context->contacts;
    if (call.order == SortOrder::kByActivity || dictionary == nullptr || call.output == nullptr || call.formula == nullptr)
        return StepOutcome::kDone;
    std::unique_ptr<ContactRecord> contact(new (std::nothrow) ContactRecord());
    std::unique_ptr<ActivityRecord> activity(new (std::nothrow) ActivityRecord());
    std::unique_ptr<DeleteActRun> run(new (std::nothrow) DeleteActRun());
    if (!contact || !activity || !run) {
        show_message_box(kMsgNoMemory);
        return StepOutcome::kFailed;
    }
    run->contact = contact.get();
    run->activity = activity.get();
    bind_contact_fields(run->table, *dictionary, reinterpret_cast<unsigned char*>(contact.get()), activity.get());
    if (!open_step_file(run->activities, rs.activity_dir, "P4.DAT", kModeNormal, "open p4.dat"))
        return StepOutcome::kFailed;
    today_text(run->today);
    clear_area(10, 1, 20, 78);
    const StepOutcome outcome = walk_selection(
        call, kDeleteActWalk,
        [&](WalkedRecord& r) {
            if (delete_passing(*run, *call.formula, *call.output, *dictionary))
                refresh_contact_follow_up(r.files.data.handle, run->activities.handle, *run->activity, *run->contact,
                                          run->today);
            return RecordWork::kLeft;
        },
        reinterpret_cast<unsigned char*>(contact.get()), sizeof(ContactRecord));
    run.reset();
    clear_area(4, 1, 20, 78);
    return outcome;
}
