// Refreshing a contact's activity summary: one pass over its activities in
// key order (date, then sequence) and the follow-up rules as one table.
#include "tasks/steps/follow_up_refresh.h"

#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/records/record_text.h"
#include "lib/rights/record_rights.h"
#include "lib/settings/run_settings.h"
#include "tasks/steps/step_walk.h"

namespace {

// Byte order stands for date order here. A blank or zeroed field sorts before one of digits, so
// the rules test for a blank candidate where that would give the wrong answer.
int compare_dates(const char* a, const char* b) { return std::memcmp(a, b, kDateSize); }

}  // namespace

// The sign of each comparison also settles ties between activities, which arrive in key order: `<`
// keeps the earlier one, `<=` and `>=` let the later one take over. Say today is the 10th and open
// follow-ups fall on the 10th and the 15th: rule 2 picks the 10th, the default rules the 15th
// because they want a date after today, and rule 3 the 15th as the latest.
bool follow_up_replaces(int rule, const ActivityRecord& a, const char* candidate, const char* today) {
    const char* fu = a.follow_up_date;
    const bool none = field_is_blank(candidate, kDateSize);
    switch (rule) {
        case 2: return compare_dates(fu, today) >= 0 && (compare_dates(fu, candidate) < 0 || none);
        case 3: return compare_dates(fu, candidate) >= 0;
        case 4: return compare_dates(fu, candidate) < 0;
        case 5: return compare_dates(a.activity_date, today) == 0 && !field_is_blank(fu, kDateSize);
        case 7: return false;
        case 8: return true;
        default: return compare_dates(fu, today) > 0 && (compare_dates(fu, candidate) <= 0 || none);
    }
}

void summarise_contact_activities(int activity_handle, ActivityRecord& a, const ContactRecord& c, int rule,
                                  const char* today, ActivitySummaryPass& pass, const char* start_operation) {
    // Rule 4 has no test for a blank candidate: zero bytes would sort before every date and never
    // give way, so it needs this other start.
    if (rule == 4 || rule == 8) std::memcpy(pass.follow_up, NO_FOLLOW_UP, kFollowUpSize);
    else std::memset(pass.follow_up, 0, kFollowUpSize);
    pass.dated_today = false;
    const RecordKey number = record_key(&c);
    check_file_error(start_operation, activity_handle, start_read(activity_handle, 0, number.text));
    for (;;) {
        std::memset(&a, 0, sizeof a);
        const int16_t st = check_file_error("read_forward", activity_handle, read_forward(activity_handle, 0, &a, sizeof a));
        // The forward read runs on into the next contact's activities, so a changed record number
        // ends the pass just as a failed read does.
        if (st != 0 || std::memcmp(a.record_number, c.record_number, kRecordIdSize) != 0) break;
        if (field_is_blank(pass.first_date) || compare_dates(a.activity_date, pass.first_date) <= 0)
            std::memcpy(pass.first_date, a.activity_date, kDateSize);
        char* last = pass.last_date_and_code;
        // With `>=`, several activities on the last date leave the code of the one read last, the
        // highest sequence.
        if (field_is_blank(last, kDateSize) || compare_dates(a.activity_date, last) >= 0) {
            std::memcpy(last, a.activity_date, kDateSize);
            std::memcpy(last + kDateSize, a.activity_code, sizeof a.activity_code);
        }
        if (compare_dates(a.activity_date, today) == 0) pass.dated_today = true;
        // Skips only the follow-up choice; a closed activity has already counted for the dates and
        // for dated_today.
        if (rule != 8 && !follow_up_open(a)) continue;
        // Follow-up date and code lie side by side in the activity.
        if (follow_up_replaces(rule, a, pass.follow_up, today)) std::memcpy(pass.follow_up, a.follow_up_date, kFollowUpSize);
    }
}

bool follow_up_rule_changes(int rule, const ActivitySummaryPass& pass) {
    return rule != 7 && (rule != 6 || pass.dated_today);
}

void refresh_contact_follow_up(int contact_handle, int activity_handle, ActivityRecord& a, ContactRecord& c,
                               const char* today) {
    if (!can_change_record(&c, offsetof(ContactRecord, owner))) return;
    const int rule = run_settings().follow_up_rule;
    // The last activity is found afresh; the first is not this pass's.
    ActivitySummaryPass pass;
    summarise_contact_activities(activity_handle, a, c, rule, today, pass, "start 3");
    // Leaving here also drops the last activity just found, as nothing is written.
    if (!follow_up_rule_changes(rule, pass)) return;
    // A contact with no activities left gets zero bytes here, which clears its old date and code.
    std::memcpy(c.last_activity_date, pass.last_date_and_code, kDateSize);
    std::memcpy(c.last_activity_code, pass.last_date_and_code + kDateSize, sizeof c.last_activity_code);
    store_next_follow_up(c, pass.follow_up);
    const RecordKey number = record_key(&c);
    check_file_error("write", contact_handle, write_record(contact_handle, number.text, &c));
}
