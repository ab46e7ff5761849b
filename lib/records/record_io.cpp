// The shared records read and written through the file layer, each under
// its key 0, with the buffer bounds the record types give.
#include "lib/records/record_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Every read and write here comes down to read_stored or write_stored, which pass a key 0 text and
// a buffer size to the file layer and return its status. Reads build the key from the caller's
// parts, padded as the stored fields are; writes take it from the record itself, so the key fields
// and the length word must be filled before the call. Only write_activity works out the length on
// its own.
uint16_t length_word(const void* record) {
    uint16_t length;
    std::memcpy(&length, record, sizeof length);
    return length;
}

// Key 0 starts right behind the two-byte length word, so the key is copied from byte 2 on, exactly
// as stored.
template <typename Record>
KeyText own_key(const Record& record, size_t length) {
    return KeyText().add(reinterpret_cast<const char*>(&record) + 2, length);
}
}  // namespace

int16_t read_stored(int handle, const KeyText& key, void* record, size_t capacity, bool head_only) {
    // The file layer takes 16-bit sizes; a capacity above 65535 would wrap here.
    const auto cap = static_cast<uint16_t>(capacity);
    const FileControlBlock* block = file_block(handle);
    if (!head_only || !block || block->max_record_length <= capacity) return read_record(handle, key.c_str(), record, cap);
    // Only the head is wanted of a record that may be longer.
    std::vector<unsigned char> work(block->max_record_length);
    const int16_t status = read_record(handle, key.c_str(), work.data(), block->max_record_length);
    // Copies no more than the record holds or the buffer takes: of 900 bytes into a buffer of 704,
    // 704 come; of 300, 300 come and the rest of the buffer stays as it was. The copied length
    // word still says 900, so write_stored would refuse such a head at that capacity.
    if (status == 0) std::memcpy(record, work.data(), std::min<size_t>(length_word(work.data()), capacity));
    return status;
}

int16_t write_stored(int handle, const KeyText& key, const void* record, size_t capacity) {
    const uint16_t length = length_word(record);
    if (length < 2 || length > capacity) return kRecordTooLong;
    return write_record(handle, key.c_str(), record, capacity);
}

// The sequence byte comes last, so a sequence of 0 ends the text just where the layer's zero
// padding puts the same zero.
KeyText activity_key(std::string_view record_number, std::string_view activity_date, uint8_t sequence) {
    return KeyText().add_padded(record_number, sizeof ActivityRecord::record_number)
        .add_padded(activity_date, sizeof ActivityRecord::activity_date)
        .add_byte(sequence);
}

KeyText activity_key(const ActivityRecord& activity) { return own_key(activity, kActivityKeyLength); }

// Gives the 7 bytes of key 0: kind 'R' and code "AB" become "RAB" and four blanks.
KeyText definition_key(char kind, std::string_view code) {
    return KeyText().add(std::string_view(&kind, 1)).add_padded(code, sizeof DefinitionHeader::code);
}

// Padding is added on the right only, so a right-aligned record number must arrive with its
// leading blanks.
int16_t read_contact(int handle, std::string_view record_number, ContactRecord& contact) {
    return read_stored(handle, KeyText().add_padded(record_number, kRecordIdSize), &contact, sizeof contact);
}

int16_t write_contact(int handle, const ContactRecord& contact) {
    return write_stored(handle, own_key(contact, kRecordIdSize), &contact, sizeof contact);
}

int16_t read_company(int handle, std::string_view company_number, CompanyRecord& company) {
    return read_stored(handle, KeyText().add_padded(company_number, kRecordIdSize), &company, sizeof company);
}

int16_t write_company(int handle, const CompanyRecord& company) {
    return write_stored(handle, own_key(company, kRecordIdSize), &company, sizeof company);
}

int16_t read_activity(int handle, std::string_view record_number, std::string_view activity_date,
                      uint8_t sequence, ActivityRecord& activity) {
    return read_stored(handle, activity_key(record_number, activity_date, sequence), &activity, sizeof activity);
}

int16_t write_activity(int handle, ActivityRecord& activity) {
    const FileControlBlock* block = file_block(handle);
    if (!block) return kBadHandle;
    const size_t notes = packed_notes_size(activity);
    // The length must be set before write_stored, which checks it against the buffer; the caller's
    // record keeps the new length even when the write fails.
    activity.length = activity_length(notes, block->fixed_record_length, block->max_record_length);
    return write_stored(handle, activity_key(activity), &activity, sizeof activity);
}

int16_t read_code(int handle, char table, std::string_view code, CodeRecord& record) {
    return read_stored(handle, code_key(table, code), &record, sizeof record);
}
int16_t read_code(int handle, char table, std::string_view code, RepRecord& record) {
    return read_stored(handle, code_key(table, code), &record, sizeof record);
}
int16_t read_code(int handle, char table, std::string_view code, CountryFormatRecord& record) {
    return read_stored(handle, code_key(table, code), &record, sizeof record);
}

// The untyped pointer lets one function serve the three code record types; it must point to
// kCodeRecordSize bytes.
int16_t write_code(int handle, const void* code_record) {
    return write_stored(handle, KeyText().add(static_cast<const char*>(code_record) + 2, kCodeKeyLength),
                        code_record, kCodeRecordSize);
}

int16_t read_definition_header(int handle, char kind, std::string_view code, DefinitionHeader& header) {
    return read_stored(handle, definition_key(kind, code), &header, sizeof header);
}
