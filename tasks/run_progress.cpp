// The progress part of the restart record: fields set and read, the record
// digest, and the sort file's digest taken over its keys alone.
#include "tasks/run_progress.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

#include "lib/files/file_table.h"

namespace {

// Works on one restart record in the caller's memory; storing it is left to the caller. A change
// is noted with note_in_flight, then if wanted note_in_flight_extra, and in_flight_of reads both
// back on resume. Functions that store a digest or stamp first set the length to the full layout,
// while the readers test the length and treat a shorter record as lacking the field.
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t fnv(const unsigned char* bytes, size_t n, uint64_t h = kFnvOffset) {
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= kFnvPrime;
    }
    return h;
}

uint64_t get64(const unsigned char* at) {
    uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void put64(unsigned char* at, uint64_t v) { std::memcpy(at, &v, sizeof v); }

// The progress part written whole: a record of an older layout grows to it.
void with_progress(TaskRestart& r) { r.length = kRestartWithStampSize; }

}  // namespace

TaskRestart fresh_restart(const char* list_name, const char* chain_head) {
    TaskRestart r{};
    with_progress(r);
    const TaskFileKey key = task_record_key(list_name, kTaskRestartKind);
    // One copy fills name and kind together, so kind must directly follow name in the record, as
    // it does in the key.
    std::memcpy(r.name, key.text, sizeof r.name + sizeof r.kind);
    std::memcpy(r.step, "01", 2);
    const TaskFileKey head = task_header_key(chain_head);
    std::memcpy(r.chain_head, head.text, sizeof r.chain_head);
    return r;
}

bool restart_is_valid(const TaskRestart& r, uint16_t read_length) {
    if (read_length < kRestartSize || r.length < kRestartSize) return false;
    if (r.step[0] < '0' || r.step[0] > '9' || r.step[1] < '0' || r.step[1] > '9') return false;
    const int n = (r.step[0] - '0') * 10 + (r.step[1] - '0');
    // Step "13" gives 1 * 10 + 3 = 13, one past the last step, and is accepted; "00" gives 0 and
    // is refused.
    return n >= 1 && n <= kTaskStepCount + 1;
}

bool restart_has_progress(const TaskRestart& r) {
    return std::memcmp(r.step, "01", 2) != 0 || r.resume_key[0] != '\0' ||
           (r.length >= kRestartWithProgressSize && r.in_flight_number[0] != '\0');
}

bool InFlight::has_extra() const {
    return std::any_of(std::begin(extra), std::end(extra), [](unsigned char c) { return c != 0; });
}

bool in_flight_of(const TaskRestart& r, InFlight* out) {
    if (r.length < kRestartWithProgressSize || r.in_flight_number[0] == '\0') return false;
    *out = InFlight{};
    std::memcpy(out->number, r.in_flight_number, sizeof r.in_flight_number);
    out->digest = get64(r.in_flight_digest);
    std::memcpy(out->extra, r.in_flight_extra, sizeof out->extra);
    return true;
}

void note_in_flight(TaskRestart& r, const char* number, uint64_t digest) {
    with_progress(r);
    std::memcpy(r.in_flight_number, number, sizeof r.in_flight_number);
    put64(r.in_flight_digest, digest);
    // The previous record's note must not be read as this one's, so note_in_flight_extra has to
    // come after this call.
    std::memset(r.in_flight_extra, 0, sizeof r.in_flight_extra);
}

void note_in_flight_extra(TaskRestart& r, const void* extra, size_t size) {
    std::memset(r.in_flight_extra, 0, sizeof r.in_flight_extra);
    // A longer note is cut to the field and a shorter one is followed by zeros; a note of zeros
    // alone counts as none in has_extra.
    std::memcpy(r.in_flight_extra, extra, std::min(size, sizeof r.in_flight_extra));
}

// Step, resume key, chain head and sort digest stay as they are; the zeroed number is what makes
// in_flight_of answer false.
void clear_step_progress(TaskRestart& r) {
    r.resume_done = 0;
    std::memset(r.in_flight_number, 0, sizeof r.in_flight_number);
    std::memset(r.in_flight_digest, 0, sizeof r.in_flight_digest);
    std::memset(r.in_flight_extra, 0, sizeof r.in_flight_extra);
    std::memset(r.output_stamp, 0, sizeof r.output_stamp);
}

uint64_t record_digest(const void* record, size_t capacity) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    uint16_t length = 0;
    std::memcpy(&length, bytes, sizeof length);
    // The length word is hashed with the rest. The cap keeps a wrong length from reading past the
    // buffer: length 500 with capacity 200 hashes 200 bytes.
    return fnv(bytes, std::min<size_t>(length, capacity));
}

uint64_t sort_file_digest(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    int handle = 0;
    const int16_t st = open_file(&handle, path, kModeReadOnly);
    // One that is open already is in a walk of this program's: not taken.
    if (st != 0) return 0;
    uint64_t mixed = 0;
    uint64_t count = 0;
    // An empty file answers the start with "not found": the walk then ends at once.
    start_read(handle, 0, "");
    char key[kKeyBufferSize + 1];
    while (read_forward(handle, 0, nullptr) == 0) {
        // The whole buffer is hashed, so bytes left from a longer key before would change a
        // shorter key's digest.
        std::memset(key, 0, sizeof key);
        if (read_key(handle, key) != 0) break;
        // XOR makes the order of the walk irrelevant, but two equal keys cancel out, so the count
        // goes into the digest too.
        mixed ^= fnv(reinterpret_cast<const unsigned char*>(key), kKeyBufferSize);
        ++count;
    }
    close_file(handle);
    if (count == 0) return 0;
    // The low bit is forced on so that a digest of real entries is never 0, the answer for none.
    return fnv(reinterpret_cast<const unsigned char*>(&count), sizeof count, mixed) | 1;
}

uint64_t stored_sort_digest(const TaskRestart& r) {
    return r.length >= kRestartWithProgressSize ? get64(r.sort_digest) : 0;
}

void store_sort_digest(TaskRestart& r, uint64_t digest) {
    with_progress(r);
    put64(r.sort_digest, digest);
}

uint64_t stored_output_stamp(const TaskRestart& r) {
    return r.length >= kRestartWithStampSize ? get64(r.output_stamp) : 0;
}

void store_output_stamp(TaskRestart& r, uint64_t stamp) {
    with_progress(r);
    put64(r.output_stamp, stamp);
}

bool same_chain_head(const TaskRestart& r, const char* head) {
    // A record too short to hold a chain head matches no chain.
    if (r.length < kRestartWithProgressSize) return false;
    const TaskFileKey key = task_header_key(head);
    return std::memcmp(r.chain_head, key.text, sizeof r.chain_head) == 0;
}
