// Reading back what a program run stored: a file of the built database
// opened read-only from a fresh file table, and the key of a record number.
#pragma once

#include <string>
#include <vector>

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"

// Closes every file, resets the run settings and the file table, and opens
// the DOS path read-only; the handle (a failed open is a test failure).
int open_stored_file(const std::string& dos_path);

// A contact or company number as stored: right-justified in 10 characters.
std::string stored_record_number(const char* number);

// The company (P2.DAT) or contact (P1.DAT) of that number in the data
// directory, read with a fresh file table that is closed again; false
// when it is not there.
bool read_stored_company(const std::string& data_dir, const char* number, CompanyRecord* out);
bool read_stored_contact(const std::string& data_dir, const char* number, ContactRecord* out);

// Every record of the file in key order, as its bytes (the length word's
// count); none when it does not open.
std::vector<std::string> read_stored_records(const std::string& path);

// Whether a task list's restart record is left in the task file (P7.DAT):
// a run killed once none is left had finished its list.
bool restart_record_left(const std::string& task_file_path);

// The contact's activities (P4.DAT in the data directory) in key order,
// each read into a cleared record since activities vary in length.
std::vector<ActivityRecord> read_stored_activities(const std::string& data_dir, const char* number);
