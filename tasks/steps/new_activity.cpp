// The new activity's sequence, its insert moving on past a sequence that
// another station took, and the resumed run's check of its noted activity.
#include "tasks/steps/new_activity.h"

#include <cstring>
#include <memory>
#include <new>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "platform/recman/recman.h"

namespace {

// The sequence is the key's last byte, so it runs from 0 to 255.
constexpr int kSequences = 256;

}  // namespace

// Record number and date are copied as one block, which relies on their lying side by side in the
// activity. The read takes no data; it only asks whether the key is there.
bool find_free_activity_sequence(int activities, ActivityRecord& a, char* key, int first) {
    for (int seq = first; seq < kSequences; ++seq) {
        std::memset(key, 0, kActivityKeyLength + 1);
        std::memcpy(key, a.record_number, kActivityKeyLength - 1);
        key[kActivityKeyLength - 1] = static_cast<char>(seq);
        const int16_t st = check_file_error("read", activities, read_record(activities, key, nullptr));
        if (st != 0) {
            a.sequence = static_cast<uint8_t>(seq);
            return true;
        }
    }
    return false;
}

// If 0 and 1 are taken, 2 is tried; should another station insert 2 first, the search goes on from
// 3. After 255 the loop ends.
int16_t insert_new_activity(int activities, ActivityRecord& a, char* key, int first, const BeforeInsert& before) {
    for (int seq = first; seq < kSequences; seq = a.sequence + 1) {
        if (!find_free_activity_sequence(activities, a, key, seq)) break;
        if (before) before(key);
        const int16_t st = insert_record(activities, key, &a, sizeof a);
        if (st != recman::kDuplicateKey) return st;
    }
    return kNoFreeSequence;
}

// The key alone proves little, since another station may have taken that sequence, so the activity
// code is compared too. Without memory for the record, the key's presence has to do.
bool noted_activity_stored(int activities, const InFlight& in_flight, const char* code, char* key) {
    std::memset(key, 0, kActivityKeyLength + 1);
    std::memcpy(key, in_flight.extra, kActivityKeyLength);
    if (!in_flight.has_extra()) return false;
    std::unique_ptr<ActivityRecord> stored(new (std::nothrow) ActivityRecord());
    if (!stored) return read_record(activities, key, nullptr) == 0;
    if (check_file_error("read", activities, read_record(activities, key, stored.get(), sizeof *stored)) != 0)
        return false;
    return std::memcmp(stored->activity_code, code, sizeof stored->activity_code) == 0;
}
