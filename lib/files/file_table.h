// The file layer: 20 file slots (3 to 19 in use), BTPARMS.SYS registries,
// records that carry their own length word, keys given as text, walks that
// keep their own place, sort-file walks, record locks by key, and creation
// of files by rule. Every record-manager file is reached through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "lib/files/file_statuses.h"
#include "lib/files/key_sizes.h"
#include "platform/recman/recman.h"

constexpr int kFileSlots = 20;
constexpr int kFirstHandle = 3;
constexpr int kLastHandle = 19;
constexpr int kFileLockedRetries = 100;

// Open modes.
constexpr int16_t kModeNormal = 0;
constexpr int16_t kModeAccelerated = -1;
constexpr int16_t kModeReadOnly = -2;

struct FileControlBlock {
    uint16_t key_length = 0;
    uint16_t max_record_length = 0;
    uint16_t fixed_record_length = 0;
    int16_t first_read = 0;
    int16_t key_number = 0;
    uint32_t record_count = 0;
    int16_t open_mode = 0;
    uint32_t saved_position = 0;
    // Calls made through the position block, and their count when a walk
    // last stood on saved_position: while equal, nobody has moved it since.
    uint32_t calls = 0;
    uint32_t walk_mark = 0;
    int16_t lock_held = 0;
    int16_t placeholder_inserted = 0;
    char path[kPathSize + 1] = {};
    unsigned char key_buffer[kKeyBufferSize] = {};
    unsigned char lock_key[kKeyBufferSize] = {};
    unsigned char position_block[kPositionBlockSize] = {};
};

#pragma pack(push, 1)
// One record of BTPARMS.SYS.
struct FileParamsRecord {
    uint16_t length;             // 64
    char file_name[12];          // upper case, blank-padded; key 0
    uint16_t key_length;
    uint16_t fixed_record_length;
    uint16_t max_record_length;
    uint8_t zero[44];
};
static_assert(sizeof(FileParamsRecord) == 64);
static_assert(offsetof(FileParamsRecord, file_name) == 2);
static_assert(offsetof(FileParamsRecord, key_length) == 14);
static_assert(offsetof(FileParamsRecord, fixed_record_length) == 16);
static_assert(offsetof(FileParamsRecord, max_record_length) == 18);
static_assert(offsetof(FileParamsRecord, zero) == 20);
#pragma pack(pop)

struct FileTable {
    FileControlBlock* slots[kFileSlots] = {};
    bool initialised = false;
    int16_t multi_user = 1;   // RunSettings.multi_user: locks only above 1
};

FileTable& file_table();

// The control block of an open handle, or nullptr.
FileControlBlock* file_block(int handle);

// Empties the table and opens BTPARMS.SYS of the current directory; locks
// are taken only when multi_user (RunSettings.multi_user) is above 1.
int16_t init_file_table(int16_t multi_user = 1);
int16_t open_file(int* handle, char* path, int16_t mode);
int16_t open_file(int* handle, const char* path, int16_t mode);  // upper-cases a copy
// A further handle on a file that may be open already: its own position
// block, so its own walk and its own named lock (a program that must hold
// two records of one file at once). Closed like any handle.
int16_t open_file_again(int* handle, const char* path, int16_t mode);
// Opens path with mode into slot (3 to 19), for the DOS-command runner that
// closes files 3 to 19 around a command and gives every file back its old
// handle: 0 when the file is open there, -1 when it already was, else the
// open's status (211 when another file holds the slot or the slot is
// outside 3 to 19). A registry the open needs goes to the highest free
// slot, out of the way of the files still to come back.
int16_t open_file_in_slot(int slot, const char* path, int16_t mode);

// The file the last open or create failed on ("" when the last one went
// well) and the system's error number then (0 when the system gave none):
// the fatal report names them for a caller that has no handle to give.
const char* last_refused_path();
int last_refused_system_error();
int16_t close_file(int handle);
int16_t stat_file(int handle);
// Reads copy the record by its own length word, never more than the record
// manager returned or `capacity` (default: the file's maximum record length).
constexpr uint16_t kWholeRecord = 0;
int16_t read_record(int handle, const char* key, void* record, uint16_t capacity = kWholeRecord);
// Writes send the record as its own length word gives (raised to the fixed
// length), bounded by the caller's buffer: a length word below 2 or beyond
// `capacity` is refused with 300, a record longer than the file takes with
// 22, before anything is sent. The write is one step of the engine, so two
// stations writing one key at once never both insert it.
int16_t write_record(int handle, const char* key, const void* record, size_t capacity);
// A typed record (or a byte array) is bounded by its own size.
template <typename Record>
    requires std::is_class_v<Record>
int16_t write_record(int handle, const char* key, const Record* record) {
    return write_record(handle, key, record, sizeof(Record));
}
template <size_t N>
int16_t write_record(int handle, const char* key, const unsigned char (&record)[N]) {
    return write_record(handle, key, record, N);
}
// A new record only: 5 (duplicate key) when a record with its key 0 is
// there already, which is never written over; bounded as write_record.
int16_t insert_record(int handle, const char* key, const void* record, size_t capacity);
// Stores exactly `length` bytes under the key, whatever their length word
// says: the sample builder's way to store a damaged record on purpose.
int16_t write_record_bytes(int handle, const char* key, const void* bytes, size_t length);
int16_t delete_record(int handle, const char* key);
int16_t start_read(int handle, int16_t key_number, const char* key);
int16_t read_forward(int data_handle, int sort_handle, void* record, uint16_t capacity = kWholeRecord);
int16_t read_backward(int data_handle, int sort_handle, void* record, uint16_t capacity = kWholeRecord);
// The key of the current record on the handle's key path, whole, up to its
// first zero byte and to capacity - 1 characters; the rest of `out` zeroed.
int16_t read_key(int handle, char* out, size_t capacity);
template <size_t N>
int16_t read_key(int handle, char (&out)[N]) { return read_key(handle, out, N); }
int16_t add_sort_entry(int data_handle, int sort_handle, const void* key);
// The key, on another key path, of the record at the handle's saved
// position (the one last read): get direct on that path, which also becomes
// the control block's key number. The key is copied up to its first zero
// byte and capacity - 1 characters, the rest of `out` zeroed.
int16_t read_key_on_path(int handle, int16_t key_number, char* out, size_t capacity);
// Walks in the order the records lie in the file (the record manager's
// step operations), for a caller whom the order cannot concern. start_step
// makes the next step_forward give the first record; like the other walks
// a step walk keeps its own place. step_forward ends with 9.
int16_t start_step(int handle);
int16_t step_forward(int handle, void* record, uint16_t capacity = kWholeRecord);
// The record manager's filter of the handle's steps: records it refuses are
// passed over where they lie; nullptr ends it.
int16_t set_step_filter(int handle, const recman::StepFilter* filter);
// Whether every record of the file has a key on `path` (a path with null
// keys leaves records out of its order), as the file's statistics tell.
int16_t path_holds_every_record(int handle, int16_t path, bool* every);
// A group of writes to the handle's file (every handle of it in this
// program): one commit at end_group, which may store `mark` with it; other
// stations see none of it before, a kill or abort_group takes it back, and
// the record locks let go meanwhile are held to its end. read_group_mark
// answers the value an end stored under mark->owner (0: none).
int16_t begin_group(int handle);
int16_t end_group(int handle, const recman::GroupMark* mark);
int16_t abort_group(int handle);
int16_t read_group_mark(int handle, recman::GroupMark* mark);
int16_t lock_name(int handle, const char* key);
// The lock of a record a step or a screen is about to change: lock_name,
// with 84 (another station holds it) counted in *passed_over. 0 when it
// may be changed (always in single-user mode). Let go with unlock_name.
int16_t take_record_lock(int handle, const char* key, int* passed_over = nullptr);
// lock_name for the callers that must wait for a record another station
// holds: the lock is tried again every 10 to 20 ms for up to 5 seconds,
// then 84; a lock held by this same program answers 84 at once.
int16_t lock_name_and_wait(int handle, const char* key);
int16_t unlock_name(int handle, const char* key);
// Whether another station holds the record of key 0 `key`, in every mode
// (single-user mode takes no locks, but a station beside it may): 84 when
// one does, 0 when none does or this handle holds it, else the get's status
// (4: no such record). Nothing stays locked.
int16_t test_record_lock(int handle, const char* key);
int16_t create_file(char* path, uint16_t key_length, uint16_t max_record_length, uint16_t fixed_record_length);
int16_t create_file(const char* path, uint16_t key_length, uint16_t max_record_length, uint16_t fixed_record_length);
int16_t close_all_files();
// Closes every open file but `kept` (the table stays initialised).
void close_files_except(int kept);
// Closes every open file of the table (a failure other than 3 ends it with
// that status and no reset is made), then resets the record manager.
int16_t close_all_and_reset();

// Enters a file in the BTPARMS.SYS of its directory (made when missing);
// create_file does this for its files, the sample builder for the files it
// creates with several key paths.
int16_t register_file(const char* path, uint16_t key_length, uint16_t fixed_record_length,
                      uint16_t max_record_length);

// The record length and page size create_file chooses (exposed for tests).
struct CreateShape {
    uint16_t record_length;
    uint16_t fixed_length;
    uint16_t page_size;
};
CreateShape create_shape(const char* upper_path, uint16_t key_length, uint16_t max_record_length,
                         uint16_t fixed_record_length);

// How close_all_files reports a failed reset; the screen layer installs one
// that writes "BTRIEVE ERROR: %d" at row 20 and waits for a key.
using ShutdownErrorReporter = void (*)(int16_t status);
void set_shutdown_error_reporter(ShutdownErrorReporter reporter);

