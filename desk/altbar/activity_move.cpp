// The activities of one contact, walked on key 0 from the contact's
// number, each written back under its own key with the new company.
#include "desk/altbar/activity_move.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/messages.h"
#include "lib/records/activity_record.h"
#include "lib/records/record_io.h"

// Reads forward on key 0 and stops at the first read that does not report 0 or the first record of
// another contact, so it counts on one contact's activities lying together there. The company
// number is replaced before activity_key is taken from the record, while the record number that
// the loop compares stays untouched.
int move_activities_to_company(int activity_handle, const char* contact_number, const char* company_number) {
    std::unique_ptr<ActivityRecord> activity(new (std::nothrow) ActivityRecord());
    if (!activity) {
        show_message_box(kMsgNoMemory);
        return 1;
    }
    char number[kRecordIdSize + 1];
    // The precision caps what is read from the source, and the width right-aligns a shorter
    // number: "123" becomes seven blanks and "123".
    std::snprintf(number, sizeof number, "%10.10s", contact_number);
    check_file_error("start", activity_handle, start_read(activity_handle, 0, number));
    while (check_file_error("read_forward", activity_handle,
                            read_forward(activity_handle, 0, activity.get(), sizeof *activity)) == 0 &&
           std::memcmp(activity->record_number, number, kRecordIdSize) == 0) {
        std::memcpy(activity->company_number, company_number, sizeof activity->company_number);
        check_file_error("write", activity_handle,
                         write_stored(activity_handle, activity_key(*activity), activity.get(), sizeof *activity));
    }
    return 0;
}
