// Reading and writing the shared records through the file layer under
// their keys: contacts, companies, activities, codes and definition heads.
// Statuses are the file layer's; callers hand the unexpected ones to the
// fatal file-error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/code_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/definition_header.h"
#include "lib/records/record_text.h"

// The shape of the fatal file-error report (operation text, handle, status):
// returns the statuses a caller handles and never returns for the others.
// Loaders that report their own file errors take one; without it they
// hand every status back.
using FileErrorCheck = int16_t (*)(const char* operation, int handle, int16_t status);

// A record longer than the caller's record type (the file layer's answer
// to a buffer that is too short).
constexpr int16_t kRecordTooLong = recman::kDataBufferTooShort;

// Reads the record with key 0 `key` into a buffer of `capacity` bytes. A
// record longer than the buffer is refused (kRecordTooLong) and the buffer
// keeps its contents, as it does for every other failure; with head_only
// (records of which only the head is read) its first `capacity` bytes come.
int16_t read_stored(int handle, const KeyText& key, void* record, size_t capacity, bool head_only = false);
// Writes a record under key 0 `key`; a length word outside 2..capacity is
// refused with kRecordTooLong before anything is sent.
int16_t write_stored(int handle, const KeyText& key, const void* record, size_t capacity);

KeyText activity_key(std::string_view record_number, std::string_view activity_date, uint8_t sequence);
KeyText activity_key(const ActivityRecord& activity);
KeyText definition_key(char kind, std::string_view code);

int16_t read_contact(int handle, std::string_view record_number, ContactRecord& contact);
int16_t write_contact(int handle, const ContactRecord& contact);
int16_t read_company(int handle, std::string_view company_number, CompanyRecord& company);
int16_t write_company(int handle, const CompanyRecord& company);

int16_t read_activity(int handle, std::string_view record_number, std::string_view activity_date,
                      uint8_t sequence, ActivityRecord& activity);
// Sets the length word by the length rule for the handle's file, then writes.
int16_t write_activity(int handle, ActivityRecord& activity);

// Any of CodeRecord, RepRecord and CountryFormatRecord (all 330 bytes).
int16_t read_code(int handle, char table, std::string_view code, CodeRecord& record);
int16_t read_code(int handle, char table, std::string_view code, RepRecord& record);
int16_t read_code(int handle, char table, std::string_view code, CountryFormatRecord& record);
// Writes under the record's own key; the length word is the caller's.
int16_t write_code(int handle, const void* code_record);

int16_t read_definition_header(int handle, char kind, std::string_view code, DefinitionHeader& header);
