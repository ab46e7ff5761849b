// Walking a task list's selection one record at a time: over the sort file
// when the list built one, else over the data file in start-key order with
// the start test ending or filtering the walk. Owns the five forms the
// steps use (key question, rights test, key handling) and the view-rights seam.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/messages/message_numbers.h"
#include "tasks/selection/start_key.h"
#include "tasks/records/task_list_records.h"

constexpr int kWalkKeySize = 100;            // the caller's key buffer
constexpr int kWalkValueSize = 42;           // the caller's value text
constexpr int16_t kWalkKeyOutsideSetup = kStartKeyOutsideSetup;

// How one user of the iterator walks; a field left out takes the most
// users' value.
struct ScanForm {
    const char* resume_start_text = "start";   // the start at the resume key or the sort file
    const char* key_start_text = "start";      // the start at the start key
    bool read_company = false;                 // contact REPORT: the contact's company too
    int question = 0;                          // message of the key question; 0: none
    bool rights = true;                        // pass over records the user may not see
    size_t owner_offset = kContactOwnerOffset;
    bool read_key_first = true;                // the key is read before the range test
    bool report_read_key = true;               // a failed key read goes to the fatal report
    bool upper_key = true;                     // the key is upper-cased before comparing
    bool caseless = false;                     // letters compared without regard to case
    int search_trim = 10;                      // characters cut from the key for NF and SF
};

extern const ScanForm kContactReportScan;
extern const ScanForm kCompanyReportScan;
extern const ScanForm kCompanyContactsScan;
extern const ScanForm kLetterFollowUpScan;
extern const ScanForm kDeleteActivityScan;


// Positions the walk: at the resume key when it is not empty (on key path
// 0 of a sort file, on the start key's path in a data-file walk), else at
// the first sort entry, else by the start key. Returns the status the fatal
// file-error report handed back, or kWalkKeyOutsideSetup when a data-file
// walk names a key path the key set-up does not have (shown as a message).
// The marker 254 in the key number walks key path 0.
int16_t start_selection_scan(int walk_handle, const TaskListHeader& header, const char* resume_key,
                             const ScanForm& form = kContactReportScan);

// 1 with the next selected record in record (and its walk key in key, 100
// bytes, when given), 0 when the walk is over: end of file, end of the
// start-key range, Esc at the key question (esc_flag then 1), or a walk
// over a key path outside the key set-up. company_handle and company are
// used by the contact REPORT form only.
int next_selected_record(int data_handle, int walk_handle, void* record, int company_handle, void* company,
                         const TaskListHeader& header, const char* value, int value_length, char* key,
                         const ScanForm& form = kContactReportScan);

// The view test on a record's 4-character owner code: the record rights
// of the run, unless a test installs its own.
using ViewRightsTest = bool (*)(const char* owner);
void set_view_rights_test(ViewRightsTest test);   // nullptr: the record rights
bool may_view_record(const char* owner);
