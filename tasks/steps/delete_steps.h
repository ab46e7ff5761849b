// The DELETE steps: contacts with their activities, companies alone, and
// DELETE ALL, companies with their contacts and every activity of those
// contacts and of the company. Each also removes the record's sort entry.
#pragma once

#include "lib/messages/message_numbers.h"
#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"

constexpr int kDeleteRefusedLevel = 8;   // access level modulo 20 that deletes nothing

// kDone ran to its end, refused or declined; kInterrupted Esc at the key
// question; kFailed no memory or files. The run's ask flag shows message
// 199 first.
StepOutcome delete_selected_contacts(StepCall& call);
StepOutcome delete_selected_companies(StepCall& call);
StepOutcome delete_companies_with_contacts(StepCall& call);

inline constexpr StepType kContactDeleteStep{
    .name = "DELETE",
    .when_activity_sorted = WhenActivitySorted::kPassedOver,
    .handler = delete_selected_contacts,
};
inline constexpr StepType kCompanyDeleteStep{.name = "DELETE", .handler = delete_selected_companies};
inline constexpr StepType kDeleteAllStep{.name = "DELETE ALL", .handler = delete_companies_with_contacts};

// Deletes every activity of the contact (key path 0 of P4.DAT from its
// number); returns how many went.
int delete_contact_activities(int activity_handle, const char* record_number);
