// The DELETE steps: contacts with their activities, companies alone, and
// DELETE ALL, companies with their contacts and every activity of those
// contacts and of the company. Each also removes the record's sort entry.
#pragma once

#include "tasks/task_list_records.h"

constexpr int kMsgDeletingRecords = 198;
constexpr int kMsgConfirmDelete = 199;
constexpr int kDeleteRefusedLevel = 8;   // access level modulo 20 that deletes nothing

// 0 ran to its end, refused or declined; 1 Esc at the key question; 27 no
// memory. esc_flag is 1 after 1 and 27. ask: show message 199 first.
int delete_selected_contacts(const char* sort_path, int ask, const TaskListHeader& header);
int delete_selected_companies(const char* sort_path, int ask, const TaskListHeader& header);
int delete_companies_with_contacts(const char* sort_path, int ask, const TaskListHeader& header);

// The number of key paths of an open file (1 when it cannot be told).
int count_file_keys(int handle);

// Deletes every activity of the contact (key path 0 of P4.DAT from its
// number); returns how many went.
int delete_contact_activities(int activity_handle, const char* record_number);
