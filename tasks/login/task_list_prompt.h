// The task-list prompt: the name of an existing task list typed at
// "Task:", or chosen with F7 from a lettered list of the task lists whose
// names begin with what was typed. P7.DAT, or CP7.DAT for company lists.
#pragma once

#include <cstdint>

#include "lib/messages/message_numbers.h"

// 0 when an existing task list was entered (its name is then the run
// settings' task-list name), 1 when the user left with Esc (taskrun then
// ends with exit code 2).
int prompt_task_list(bool company);

// Shows the task lists whose names begin with the field's text (10
// characters, trailing blanks ignored) on pages of 17. On a choice the
// name goes into the field and *ending_key becomes 13; otherwise the key
// is 0 and the field unchanged.
void list_task_lists(int task_handle, char* name_field, uint16_t* ending_key);
