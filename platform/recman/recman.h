// The record manager: the resident record-manager program of the original,
// here an engine linked into every program and reached the same way, by
// "raising interrupt 7Bh" with the 28-byte parameter block below. Its files
// are SQLite databases; its operations, key numbers and statuses are the
// record manager's own. Nothing but lib/files talks to it.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The parameter block of one call. Addresses are far addresses (see
// platform/dos/far_address.h): 32-bit tokens that stand for segment:offset.
struct RecordManagerRequest {
    uint32_t data_buffer;        // address of the data buffer
    uint16_t data_length;        // sent, then updated by the record manager
    uint32_t position_block_38;  // address of the position block plus 38
    uint32_t position_block;     // address of the 128-byte position block
    uint16_t operation;          // operation code
    uint32_t key_buffer;         // address of the key buffer
    uint8_t key_length;          // always 255
    int8_t key_number;           // key path, or the open/create mode
    uint32_t status;             // address of the 16-bit status word
    uint16_t interface_id;       // always 6176h
};
static_assert(sizeof(RecordManagerRequest) == 28);
static_assert(offsetof(RecordManagerRequest, data_length) == 4);
static_assert(offsetof(RecordManagerRequest, position_block_38) == 6);
static_assert(offsetof(RecordManagerRequest, position_block) == 10);
static_assert(offsetof(RecordManagerRequest, operation) == 14);
static_assert(offsetof(RecordManagerRequest, key_buffer) == 16);
static_assert(offsetof(RecordManagerRequest, key_length) == 20);
static_assert(offsetof(RecordManagerRequest, key_number) == 21);
static_assert(offsetof(RecordManagerRequest, status) == 22);
static_assert(offsetof(RecordManagerRequest, interface_id) == 26);

// The extension of a client-identified call; DS:DX points at it.
struct RecordManagerClientExtension {
    char signature[4];           // "PMSW"
    uint32_t zero1;
    uint16_t version;            // 0101h
    uint16_t zero2;
    uint32_t not_written;
    uint16_t four;               // 4
    uint16_t zero3;
    uint32_t client_record;      // address of the client record
    uint32_t client_record_again;
    uint32_t self;               // address of this extension
};
static_assert(sizeof(RecordManagerClientExtension) == 32);
static_assert(offsetof(RecordManagerClientExtension, version) == 8);
static_assert(offsetof(RecordManagerClientExtension, four) == 16);
static_assert(offsetof(RecordManagerClientExtension, client_record) == 20);
static_assert(offsetof(RecordManagerClientExtension, self) == 28);

// The client record: the address of the 28-byte block, then of the client id.
struct RecordManagerClientRecord {
    uint32_t request;
    uint32_t client_id;
};
#pragma pack(pop)

constexpr uint16_t kRecordManagerInterfaceId = 0x6176;
constexpr int kPositionBlockSize = 128;
// The offset of interrupt 7Bh's vector when the record manager is its handler.
constexpr uint16_t kRecordManagerVectorOffset = 0x33;

namespace recman {

// Operation codes (the record manager's numbering).
enum Operation : uint16_t {
    kOpen = 0, kClose = 1, kInsert = 2, kUpdate = 3, kDelete = 4,
    kGetEqual = 5, kGetNext = 6, kGetPrevious = 7, kGetGreater = 8,
    kGetGreaterOrEqual = 9, kGetLess = 10, kGetLessOrEqual = 11,
    kGetFirst = 12, kGetLast = 13, kCreate = 14, kStat = 15,
    kGetPosition = 22, kGetDirect = 23, kStepNext = 24, kStop = 25, kVersion = 26,
    // This engine's own: a group of writes to the position block's file
    // (see FileStore::begin_group). End takes an optional GroupMark in the
    // data buffer; reading a mark answers its value (0: none) in it.
    kBeginGroup = 19, kEndGroup = 20, kAbortGroup = 21, kReadGroupMark = 45,
    kUnlock = 27, kReset = 28, kStepFirst = 33, kStepLast = 34, kStepPrevious = 35,
    // This engine's own: the record filter of this position block's step
    // operations. The data buffer holds a StepFilter (data length its size),
    // or nothing (data length 0) to end the filter. While it is set, the
    // steps come only to records it accepts; the records it refuses are
    // never handed across.
    kSetStepFilter = 47,
    // This engine's own: stores the record under its key 0 in one step,
    // updating the record that has that key or inserting a new one, so
    // that two stations writing one key at the same moment cannot both
    // insert. Answers as update or insert would (84 when the record that
    // has the key is locked through another position block).
    kWriteByKey = 49,
    // This engine's own: an insert marked as the placeholder of a record
    // lock (a record that exists only to be locked). The mark goes when the
    // record is updated. A marked record that no position block holds
    // locked any more (its station ended first) is removed by the next get
    // that comes to it, which then goes on as if it had never been there.
    kInsertPlaceholder = 48,
    kKeyOnly = 50,              // added to a get: the key only, no data
    kSingleWaitLock = 100,      // added to a get: single-record lock, wait
    kSingleNoWaitLock = 200,    // added to a get: single-record lock, no wait
    kMultiWaitLock = 300,
    kMultiNoWaitLock = 400,
};

// The record filter of kSetStepFilter. `accept` is called with the record's
// address and bytes as the engine reads ahead in physical order, so it may
// see records the caller has not been given yet, and a record again after
// another station changed the file. It answers 0 to pass over the record,
// 1 to stop there, 2 to stop there and read no further ahead (a caller who
// must be told at once, of a key waiting, say). It must not call the record
// manager for the file being stepped through. Where the file keeps its
// records in a stored form, a record that fits is rebuilt straight into
// `buffer` (when given) and handed over there, where accept may change it.
struct StepFilter {
    int (*accept)(void* context, uint32_t address, const void* record, uint16_t length);
    void* context;
    void* buffer = nullptr;
    uint16_t buffer_size = 0;
};
constexpr int kFilterPass = 0;
constexpr int kFilterTake = 1;
constexpr int kFilterTakeAndStop = 2;

#pragma pack(push, 1)
// The mark a group's end stores in its file under the owner's name, in the
// same commit as the group's writes (value 0 removes it).
struct GroupMark {
    char owner[16];
    uint64_t value;
};
#pragma pack(pop)
static_assert(sizeof(GroupMark) == 24);

// Statuses the engine itself answers (the record manager's numbers).
enum Status : int16_t {
    kOk = 0, kInvalidOperation = 1, kIoError = 2, kFileNotOpen = 3,
    kKeyNotFound = 4, kDuplicateKey = 5, kInvalidKeyNumber = 6,
    kDifferentKeyNumber = 7, kInvalidPositioning = 8, kEndOfFile = 9,
    kModifiableKeyError = 10, kInvalidFileName = 11, kFileNotFound = 12,
    kDiskFull = 18, kDataBufferTooShort = 22, kPositionBlockInUse = 23,
    kPageSizeError = 24, kCreateIoError = 25, kNumberOfKeys = 26,
    kKeyPosition = 27, kRecordLength = 28, kKeyLength = 29,
    kNotRecordManagerFile = 30, kRecordManagerInactive = 20,
    kInvalidRecordAddress = 43, kAccessDenied = 46, kFileExists = 59,
    kRecordLocked = 84, kFileLocked = 85, kIncompatibleMode = 88,
};

// Key specification flags of create and stat.
enum KeyFlags : uint16_t {
    kKeyDuplicates = 0x0001,
    kKeyModifiable = 0x0002,
    kKeyBinary = 0x0004,
    kKeyNull = 0x0008,
    kKeySegmented = 0x0010,     // another segment of the same key follows
    kKeyAlternate = 0x0020,     // compare through the file's collating sequence
    kKeyDescending = 0x0040,
    kKeyExtendedType = 0x0100,  // the extended-type byte says how to compare
};

// Extended key types used by the system's files.
enum ExtendedKeyType : uint8_t {
    kTypeString = 0, kTypeInteger = 1, kTypeUnsignedBinary = 14,
};

// File flags of create and stat.
enum FileFlags : uint16_t {
    kFileVariableLength = 0x0001,
    kFileFreeSpace10 = 0x0040,
};

#pragma pack(push, 1)
// The create and stat format: a file specification, then one key
// specification per key segment, then (create, when a key asks for it)
// the 265-byte alternate collating sequence.
struct FileSpec {
    uint16_t record_length;
    uint16_t page_size;
    uint16_t key_count;          // key paths, not segments
    uint32_t record_count;       // stat answers it; create ignores it
    uint16_t flags;
    uint16_t reserved;
    uint16_t unused_pages;
};
static_assert(sizeof(FileSpec) == 16);
static_assert(offsetof(FileSpec, record_count) == 6);
static_assert(offsetof(FileSpec, flags) == 10);

struct KeySpec {
    uint16_t position;           // counted from 1
    uint16_t length;
    uint16_t flags;
    uint32_t key_count;          // stat: number of keys in this path
    uint8_t extended_type;
    uint8_t null_value;
    uint16_t reserved;
    uint8_t manual_key_number;
    uint8_t acs_number;
};
static_assert(sizeof(KeySpec) == 16);
static_assert(offsetof(KeySpec, length) == 2);
static_assert(offsetof(KeySpec, flags) == 4);
static_assert(offsetof(KeySpec, extended_type) == 10);

// The alternate collating sequence: signature AC, 8-byte name, 256 bytes.
struct CollatingSequence {
    uint8_t signature;
    char name[8];
    uint8_t table[256];
};
static_assert(sizeof(CollatingSequence) == 265);
#pragma pack(pop)

// The vector of interrupt 7Bh, as DOS function 35h reports it.
struct InterruptVector {
    uint16_t segment;
    uint16_t offset;
};
InterruptVector interrupt_vector();

// Whether the record manager is the handler at 7Bh (tests clear it).
void set_handler_present(bool present);

// Raise interrupt 7Bh with DS:DX at `block` (a RecordManagerRequest, or
// the client extension when its signature is "PMSW").
void raise_interrupt(void* block);

// After operation 25 (stop) every call answers 20 until the loader has run.
bool engine_stopped();
void reload_engine();

// An operation is under way: an idle hook run from a lock's wait inside
// it must not call the record manager.
bool engine_in_call();

// Open position blocks of this process; tests use it to check for leaks.
int open_file_count();

// Gives up the read snapshots kept between calls (before an idle wait).
void release_read_snapshots();

}  // namespace recman
