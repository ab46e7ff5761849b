// The counter record's draw, under its named lock.
#include "tasks/record_ids/record_counter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/settings/settings_records.h"
#include "platform/recman/recman.h"
#include "tasks/record_ids/record_id.h"

namespace {

// The largest counter value the positions after the prefix hold.
long long largest_for(size_t digits) {
    // Counted in 64 bits because ten digits exceed the 32-bit counter. Three digits give 999, nine
    // give 999999999, and ten are held to INT32_MAX.
    long long most = 1;
    for (size_t i = 0; i < digits && most <= INT32_MAX; ++i) most *= 10;
    return most - 1 < INT32_MAX ? most - 1 : INT32_MAX;
}

}  // namespace

int16_t draw_record_number(int volume, int data, const char* key, bool companies, std::string_view prefix,
                           char* number) {
    const int16_t locked = lock_name_and_wait(volume, key);
    // Only a lock that stayed taken is handed back to the caller; other statuses go to
    // check_file_error.
    if (locked == recman::kRecordLocked) return locked;
    check_file_error("lock", volume, locked);
    CounterRecord counter{};
    if (check_file_error("read", volume, read_record(volume, key, &counter, sizeof counter)) != 0) {
        // When the counter cannot be read, a zeroed record with only its key is used, so the first
        // number tried is 1.
        counter = CounterRecord{};
        std::memcpy(counter.key, key, strnlen(key, sizeof counter.key));
    }
    // The counters are unaligned in the packed record: worked on as a copy.
    int32_t last = companies ? counter.last_company_number : counter.last_contact_number;
    const size_t digits = prefix.size() < kRecordIdLength ? kRecordIdLength - prefix.size() : 0;
    const std::string lead(prefix.substr(0, kRecordIdLength));
    char candidate[kRecordIdLength + 16];
    for (;;) {
        // Tested before the increment, so the counter cannot overflow. A prefix of 10 or more
        // characters leaves no digits and ends here at once, with the lock released.
        if (digits == 0 || last >= largest_for(digits)) {
            check_file_error("unlock", volume, unlock_name(volume, key));
            return kCounterFull;
        }
        ++last;
        // Prefix "AB" with counter 41 gives "AB", six blanks and "42", 10 characters in all.
        std::snprintf(candidate, sizeof candidate, "%s%*ld", lead.c_str(), static_cast<int>(digits),
                      static_cast<long>(last));
        // The candidate must have the form in which ids are stored, or the read below would miss
        // an existing record; under LEFTJUST the same number becomes "AB42" with blanks after it.
        normalize_record_id(candidate, 0, 0);
        candidate[kRecordIdLength] = '\0';
        if (check_file_error("read", data, read_record(data, candidate, nullptr)) != 0) break;
    }
    // Numbers found taken are counted too, so the next draw starts beyond them.
    if (companies) counter.last_company_number = last;
    else counter.last_contact_number = last;
    std::memcpy(number, candidate, kRecordIdLength);
    counter.length = sizeof counter;
    // Written while the lock is still held; released earlier, another station could read the old
    // counter and draw the same number.
    check_file_error("write", volume, write_record(volume, key, &counter));
    check_file_error("unlock", volume, unlock_name(volume, key));
    return 0;
}
