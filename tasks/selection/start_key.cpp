// Start-key walks. Both walks judge a key by one verdict: it passes, it is
// passed over (NE, NF and SF walk the whole path), or the range has ended.
#include "tasks/selection/start_key.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lib/dates/date_messages.h"
#include "lib/edit/line_editor.h"
#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"

namespace {

// Places a read on the key path a start key names, then reads onward and sorts each key into
// passing, passed over or past the range. start_at_start_key has to run first: the two next
// functions only move forward from the current position, and LT, LE and GT depend on where the
// walk began. Passed-over keys keep the loops reading; a pass or an end returns to the caller.
constexpr char kSortFileName[] = "P8.SRT";
constexpr size_t kStatBufferSize = 1024;
constexpr size_t kStatKeyCountAt = 4;

enum class Verdict { kPass, kPassOver, kEnd };

// The check's answer replaces a nonzero status, so a check that returns 0 lets the caller carry
// on. Without a check the raw status comes back.
int16_t checked(FileErrorCheck check, const char* operation, int handle, int16_t status) {
    return check && status != 0 ? check(operation, handle, status) : status;
}

// An empty value is contained in every key. The n == 0 test is needed for an empty key, where the
// search result equals the end and would read as not found.
bool contains(const char* key, size_t key_length, const char* value, size_t n) {
    return std::search(key, key + key_length, value, value + n) != key + key_length || n == 0;
}

// Only the first n bytes count, so EQ behaves like PM: value "MI" with n = 2 passes "MILLER". Both
// buffers must hold n bytes. With n = 0 the comparison is 0, so LT ends at once and NE passes
// nothing.
Verdict judge(uint8_t test, const char* key, const char* value, size_t n) {
    const int c = std::memcmp(key, value, n);
    const size_t key_length = strnlen(key, kKeyBufferSize);
    auto ends_unless = [](bool pass) { return pass ? Verdict::kPass : Verdict::kEnd; };
    auto passes_over_unless = [](bool pass) { return pass ? Verdict::kPass : Verdict::kPassOver; };
    switch (test) {
        case kStartPM:
        case kStartEQ: return ends_unless(c == 0);
        case kStartLT: return ends_unless(c < 0);
        // Equality passes here because the start position already lies beyond the keys that begin
        // with the value.
        case kStartGT: return ends_unless(c >= 0);
        case kStartLE: return ends_unless(c <= 0);
        case kStartGE: return ends_unless(c >= 0);
        case kStartNE: return passes_over_unless(c != 0);
        case kStartNF: return passes_over_unless(!contains(key, key_length, value, n));
        case kStartSF: return passes_over_unless(contains(key, key_length, value, n));
        default: return Verdict::kPass;
    }
}

// The desk's walk: every test ends the walk at the first key that fails it.
Verdict judge_desk(uint8_t test, char* key, const char* value, size_t n) {
    // Changes the caller's key buffer in place.
    for (char* c = key; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (test == kStartNE) return Verdict::kEnd;
    const Verdict v = judge(test, key, value, n);
    return v == Verdict::kPassOver ? Verdict::kEnd : v;
}

// The value may fill its field without a terminating zero, so the length is bounded by the field
// size.
size_t value_length_of(const StartKey& key) { return strnlen(key.start_value, kStartValueSize); }

}  // namespace

int count_file_keys(int handle) {
    FileControlBlock* fcb = file_block(handle);
    // Zeroed because the stat status is not looked at: an answer that was never written reads as 0
    // keys and becomes 1.
    std::unique_ptr<unsigned char[]> stat(new (std::nothrow) unsigned char[kStatBufferSize]());
    if (fcb == nullptr || !stat) return 1;
    uint16_t length = kStatBufferSize;
    unsigned char key[256] = {};
    call_record_manager(recman::kStat, fcb->position_block, stat.get(), &length, key, 0);
    uint16_t keys = 0;
    std::memcpy(&keys, stat.get() + kStatKeyCountAt, sizeof keys);
    return keys > 0 ? keys : 1;
}

bool is_sort_file_walk(int handle) {
    const FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return false;
    std::string upper(fcb->path);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(kSortFileName) != std::string::npos;
}

// The set-up's count is the lower bound: with 3 listed and a stat that gives 1, the result is 3.
int usable_key_paths(int handle) {
    const int listed = std::clamp<int>(run_settings().current_key_setup.key_count, 1, kKeyPaths);
    return std::clamp(count_file_keys(handle), listed, kKeyPaths);
}

int16_t start_at_start_key(int data_handle, const StartKey& key, FileErrorCheck check) {
    // The key number is stored as a digit character: '2' gives path 2, while a blank gives -16 and
    // is refused.
    const int path = key.key_number - '0';
    const int paths = usable_key_paths(data_handle);
    if (path < 0 || path >= paths) {
        char text[80];
        std::snprintf(text, sizeof text, "The start key names key %d; this database has keys 0 to %d", path,
                      paths - 1);
        report_text(text);
        return kStartKeyOutsideSetup;
    }
    // Two spare bytes leave room for the GT filler and a terminator even when the value fills its
    // field.
    char text[kStartValueSize + 2] = {};
    std::memcpy(text, key.start_value, value_length_of(key));
    switch (key.start_test) {
        case kStartPM:
        case kStartGE:
        case kStartEQ: break;
        // "MI" becomes "MI\xFF", which sorts after "MILLER" and the other keys that start with
        // "MI".
        case kStartGT: text[std::strlen(text)] = '\xFF'; break;
        // LT and LE ranges begin at the lowest key, and NE, NF and SF must look at the whole path.
        default: text[0] = '\0'; break;
    }
    return checked(check, "start", data_handle, start_read(data_handle, static_cast<int16_t>(path), text));
}

// Only the key is upper-cased, so value must already be in upper case to match letters. On a
// return of 0 the record buffer may hold a record outside the range.
int next_in_start_range(int data_handle, void* record, const StartKey& key, int value_length, const char* value,
                        FileErrorCheck check, uint16_t capacity) {
    // The clamp keeps a negative or oversized length from running the comparison past the value.
    const size_t n = std::clamp<int>(value_length, 0, static_cast<int>(kStartValueSize));
    for (;;) {
        int16_t st = read_forward(data_handle, 0, record, capacity);
        if (st != 0) {
            checked(check, "read_forward", data_handle, st);
            return 0;
        }
        // Cleared for each record, so a short key is followed by zeros and not by the tail of the
        // previous one.
        char k[kKeyBufferSize + 1] = {};
        if (checked(check, "read key", data_handle, read_key(data_handle, k)) != 0) return 0;
        for (char* c = k; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        Verdict v = judge(key.start_test, k, value, n);
        if (v == Verdict::kPass) return 1;
        if (v == Verdict::kEnd) return 0;
    }
}

int next_step_record(int data_handle, int walk_handle, void* record, const StartKey& key, const StepWalk& walk) {
    RunSettings& rs = run_settings();
    for (;;) {
        int16_t st = read_forward(data_handle, walk_handle, record, walk.capacity);
        // The normal end of the walk is not handed to the error check.
        if (st == recman::kEndOfFile) return 0;
        if (st != 0) {
            checked(walk.check, "read forward", data_handle, st);
            return 0;
        }
        show_clock();
        if (key_available()) {
            // The waiting key is consumed first so that it cannot answer the question itself.
            get_key();
            const bool stop = report_message(kMsgWalkQuestion) == keys::kEsc;
            rs.esc_flag = stop ? 1 : 0;
            if (stop) return 0;
        }
        // A record the user may not view is skipped before its key is judged, so it cannot end the
        // walk.
        if (walk.can_view && !walk.can_view(static_cast<const char*>(record) + walk.owner_offset)) continue;
        // Entries of a sort file were already chosen by the selection, so the start key is not
        // tested again.
        if (is_sort_file_walk(walk_handle)) return 1;
        char k[kKeyBufferSize + 1] = {};
        if (checked(walk.check, "read key", walk_handle, read_key(walk_handle, k)) != 0) return 0;
        const Verdict v = walk.range == StartRange::kDesk ? judge_desk(key.start_test, k, key.start_value, value_length_of(key))
                                          : judge(key.start_test, k, key.start_value, value_length_of(key));
        if (v == Verdict::kPass) return 1;
        if (v == Verdict::kEnd) return 0;
    }
}
