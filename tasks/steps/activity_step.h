// The ACTIVITY step: adds the activity the task list stores for the step
// to every selected contact, with the lowest free sequence for its date,
// and brings the contact's activity summary up to date. Owns `ActivityTemplate`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/messages/message_numbers.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "tasks/step_type.h"
#include "tasks/steps/new_activity.h"
#include "tasks/records/task_list_records.h"

constexpr uint16_t kTemplateLength = 256;
constexpr uint16_t kOldTemplateLengths[] = {118, 128};
constexpr size_t kTemplateBufferSize = 4807;
// The rule of a run whose template is already completed: the next
// follow-up is left as it is.
constexpr int kLeaveFollowUp = 99;

#pragma pack(push, 1)
// The stored template: ActivityRecord's fields from the activity date on,
// two bytes further on.
struct ActivityTemplate {
    uint16_t length;               // 256; 118 and 128 are older layouts
    char key[12];                  // list name + "%2d" of the step number plus 9
    char activity_date[8];         // a date, a relative date, or blank (asked for)
    uint8_t sequence;              // not taken from the template
    char activity_code[3];
    char follow_up_date[8];
    char follow_up_code[3];
    double amount;
    char account_rep[3];           // "~~~": the running user; blank: the contact's owner
    char completed_on[8];
    char completed_by[3];
    char company_number[10];
    char first_note[68];           // ended by a zero byte
    unsigned char unused[kTemplateLength - 137];
};
#pragma pack(pop)
static_assert(sizeof(ActivityTemplate) == kTemplateLength);
static_assert(offsetof(ActivityTemplate, key) == 2);
static_assert(offsetof(ActivityTemplate, activity_date) == 14);
static_assert(offsetof(ActivityTemplate, sequence) == 22);
static_assert(offsetof(ActivityTemplate, activity_code) == 23);
static_assert(offsetof(ActivityTemplate, follow_up_date) == 26);
static_assert(offsetof(ActivityTemplate, follow_up_code) == 34);
static_assert(offsetof(ActivityTemplate, amount) == 37);
static_assert(offsetof(ActivityTemplate, account_rep) == 45);
static_assert(offsetof(ActivityTemplate, completed_on) == 48);
static_assert(offsetof(ActivityTemplate, completed_by) == 56);
static_assert(offsetof(ActivityTemplate, company_number) == 59);
static_assert(offsetof(ActivityTemplate, first_note) == 69);
// The template's fields from the date on move two bytes down onto the record.
constexpr size_t kTemplateMoved = offsetof(ActivityTemplate, first_note) + 68 - offsetof(ActivityTemplate, activity_date);
static_assert(kTemplateMoved == 123);
static_assert(offsetof(ActivityRecord, activity_date) == offsetof(ActivityTemplate, activity_date) - 2);
static_assert(offsetof(ActivityRecord, notes) == offsetof(ActivityTemplate, first_note) - 2);
static_assert(sizeof(ActivityRecord) == kTemplateBufferSize);

// kDone ran to its end; kInterrupted Esc at a prompt or at the walk's
// question; kFailed template missing or of another layout, the activity
// date still blank, or no memory.
StepOutcome add_activity_to_selected_contacts(StepCall& call);

inline constexpr StepType kActivityStep{
    .name = "ACTIVITY",
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = add_activity_to_selected_contacts,
};

// Brings the contact's first and last activity and next follow-up up to
// date with a new activity by the rule of the run; true when that counts
// as a change (the contact is then to be written).
bool add_to_activity_summary(ContactRecord& contact, const ActivityRecord& activity, int rule, const char* today);

// Turns a resolved template (read into a zeroed buffer of
// kTemplateBufferSize) into the activity to write: the fields moved onto
// the record's layout, the rest cleared, the first note line without its
// trailing blanks. Returns the record length for P4.DAT's fixed and
// maximum lengths (also stored in the length word).
uint16_t template_to_activity(ActivityRecord& buffer, uint16_t fixed_length, uint16_t max_length);
