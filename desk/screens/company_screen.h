// The company screen that the COMPANY step opens: companies looked up,
// browsed (over the task list's selection, or a key path of the company
// file), added, copied, changed and deleted on the database's own screen
// pages "31" to "33", with the branches to the company's contacts, its
// activity listing, dialling and the alternate key bar. It opens the
// desk's ten-handle table for the screens under it and closes it at the end.
#pragma once

#include "tasks/records/condition_records.h"

// Runs the screen until the user leaves it with Esc on an empty screen.
// sort_path: the selection, empty when the list walks the company file
// itself; start_key: the task header's start key. Returns 0.
int run_company_screen(const char* sort_path, const StartKey& start_key);
