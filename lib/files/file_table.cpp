// The file layer: slots, registries, reads by key, walks that keep their own
// place, sort-file walks, record locks by key and file creation by rule.
// Every call into the record manager goes through with_retry, which answers
// a file locked by another station with up to 100 immediate further tries.
#include "lib/files/file_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <cerrno>
#include <string>
#include <vector>

#include "lib/files/record_manager.h"
#include "platform/clock/clock.h"
#include "platform/dos/file_system.h"
#include "platform/dos/path_mapping.h"
#include "platform/recman/recman.h"

namespace {

// The one table behind every handle. A slot and its g_real_path entry belong together: open_into
// fills both and free_slot empties both.
FileTable g_table;
// The mapped Linux path of each slot: two DOS spellings of one file must
// find the same slot, and two different files must not.
std::string g_real_path[kFileSlots];

void default_shutdown_report(int16_t status) { std::fprintf(stderr, "BTRIEVE ERROR: %d\n", status); }
ShutdownErrorReporter g_shutdown_reporter = default_shutdown_report;

// The registry holds the lengths of the other files, so its own cannot be looked up. open_into and
// register_file take them from these constants.
constexpr const char* kRegistryName = "BTPARMS.SYS";
constexpr uint16_t kRegistryRecord = 64;
constexpr uint16_t kRegistryKey = 12;

// 0 lies outside the range, so the slot searches can return it for "none".
bool valid_handle(int h) { return h >= kFirstHandle && h <= kLastHandle; }

// At 1 or below, lock_name and unlock_name answer 0 without asking the record manager.
bool multi_user() { return g_table.multi_user > 1; }

void upper_in_place(char* s) {
    for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// One record-manager call, retried while the file is locked elsewhere. The
// engine writes the key of the record read into a full-size local buffer, so
// a long key can never run over the control block's 100 bytes.
int16_t rm(uint16_t op, FileControlBlock* fcb, void* data, uint16_t* length, int16_t key_number) {
    // Counted once a call, however many tries it takes. A walk compares this count with its
    // walk_mark to learn whether another call has moved the position block.
    ++fcb->calls;
    unsigned char key[256] = {};
    std::memcpy(key, fcb->key_buffer, kKeyBufferSize);
    int16_t st = 0;
    // The first try plus kFileLockedRetries more, with no pause between them; any status but
    // kFileLocked ends the loop.
    for (int attempt = 0; attempt <= kFileLockedRetries; ++attempt) {
        uint16_t len = length ? *length : 0;
        st = call_record_manager(op, fcb->position_block, data, &len, key, key_number);
        if (length) *length = len;
        if (st != recman::kFileLocked) break;
    }
    // A get that did not find leaves the key buffer as it was.
    if (st == 0) std::memcpy(fcb->key_buffer, key, kKeyBufferSize);
    return st;
}

// The key text copied at most key-length characters, zero-padded.
void pad_key(unsigned char* out, const char* text, size_t key_length) {
    // The zero padding lets keys be compared with memcmp over the whole buffer, as the lock checks
    // do against lock_key.
    std::memset(out, 0, kKeyBufferSize);
    // A 20-character text on a 12-byte key gives its first 12 characters and zeros after them.
    size_t n = std::min(std::strlen(text), std::min(key_length, static_cast<size_t>(kKeyBufferSize)));
    std::memcpy(out, text, n);
}

// start_read's key: up to 100 characters; a longer text is a record id
// passed in place inside a record, so only its first 10 count.
void walk_key(unsigned char* out, const char* text) {
    std::memset(out, 0, kKeyBufferSize);
    // Looking one character past the limit tells a text of exactly 100 characters, kept whole,
    // from a longer one, cut to 10, without reading further into the record it stands in.
    size_t n = strnlen(text, kKeyBufferSize + 1);
    if (n > kKeyBufferSize) n = 10;
    std::memcpy(out, text, n);
}

// The record manager fills what is read; nothing reads a byte it did not
// write (deliver goes by the length returned), so the buffer is not cleared.
// Buffers are taken from a few kept spares (walks take one or two a record,
// always released in the reverse order), so a walk allocates nothing.
class WorkBuffer {
public:
    explicit WorkBuffer(uint16_t n) : size(n) {
        // A size of 0 still gets one byte, so that null data can mean only a failed allocation.
        const size_t want = n ? n : 1;
        // Only the spare put back last is looked at. If it is too small a new block is allocated
        // and the spare stays where it is.
        if (g_spare_count > 0 && g_spares[g_spare_count - 1].capacity >= want) {
            const Spare& s = g_spares[--g_spare_count];
            data = s.data;
            capacity_ = s.capacity;
        } else {
            // nothrow turns a lack of memory into null data, which callers must test with ok()
            // before they use the buffer.
            data = new (std::nothrow) unsigned char[want];
            capacity_ = want;
        }
    }
    ~WorkBuffer() {
        if (data == nullptr) return;
        // The block goes back with the capacity it was allocated with, not the size asked for this
        // time: a 4000-byte block lent out for 64 bytes can serve 4000 again. Once four spares are
        // kept, further blocks are freed.
        if (g_spare_count < kSpares) g_spares[g_spare_count++] = Spare{data, capacity_};
        else delete[] data;
    }
    // Two copies would put the same block back twice, and two later buffers would then share it.
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    bool ok() const { return data != nullptr; }

    unsigned char* data = nullptr;
    uint16_t size = 0;

private:
    struct Spare {
        unsigned char* data;
        size_t capacity;
    };
    static constexpr int kSpares = 4;
    // The spares are shared by all buffers with no locking, so buffers are to be made and released
    // on one thread.
    static inline Spare g_spares[kSpares] = {};
    static inline int g_spare_count = 0;
    size_t capacity_ = 0;
};

// The low byte comes first: the bytes 0x40 0x01 give 0x0140, or 320.
uint16_t length_word(const unsigned char* rec) { return static_cast<uint16_t>(rec[0] | (rec[1] << 8)); }

// Copies a record read into the caller's buffer by its own length word.
int16_t deliver(const FileControlBlock* fcb, const unsigned char* rec, uint16_t returned, void* out,
                uint16_t capacity) {
    // With no place to copy to, the caller only wants the move, so the record is not checked
    // either.
    if (out == nullptr) return 0;
    const uint16_t word = length_word(rec);
    // The word counts its own two bytes, so less than 2 cannot be right, nor can more than was
    // read. A word of 130 with 120 bytes returned gives kDamagedRecord and copies nothing.
    if (returned < 2 || word < 2 || word > returned || word > fcb->max_record_length) return kDamagedRecord;
    // kWholeRecord leaves out this check, so a caller passing it must have room for the file's
    // longest record.
    if (capacity != kWholeRecord && word > capacity) return recman::kDataBufferTooShort;
    std::memcpy(out, rec, word);
    return 0;
}

// Makes the record whose key 0 is `padded` the current one (the data read
// is not wanted): the first half of every delete.
int16_t position_on(FileControlBlock* fcb, const unsigned char* padded) {
    // The engine takes the wanted key from the key buffer and answers on key path 0, the path of
    // the padded key.
    std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    uint16_t len = fcb->max_record_length;
    return rm(recman::kGetEqual, fcb, buf.data, &len, 0);
}

int16_t save_position(FileControlBlock* fcb) {
    unsigned char pos[4] = {};
    uint16_t len = sizeof pos;
    int16_t st = rm(recman::kGetPosition, fcb, pos, &len, fcb->key_number);
    // The 4-byte address is how a record is found again later: walks resume from it,
    // add_sort_entry stores it and read_key_on_path reads by it.
    if (st == 0) std::memcpy(&fcb->saved_position, pos, 4);
    return st;
}

std::string registry_path(const char* path) {
    std::string dir = dos::directory_of(path);
    if (dir.empty()) return kRegistryName;
    // After a bare drive no backslash is added: C:BTPARMS.SYS is in the drive's current directory,
    // C:\BTPARMS.SYS would be in its root.
    if (dir.back() == ':') return dir + kRegistryName;
    return dir + "\\" + kRegistryName;
}

// The name part of a path: after its last backslash (or slash), or after
// a drive's colon. Files are told apart by it, never by a directory's name.
std::string file_name_of(const char* path) {
    const std::string dir = dos::directory_of(path);
    size_t skip = dir.size();
    // The directory comes without its closing separator, which is stepped over here; after a
    // drive's colon there is none to skip.
    if (path[skip] == '\\' || path[skip] == '/') ++skip;
    return path + skip;
}

// The comparison is exact, so the path must be in capitals already; open_into and create_file see
// to that first.
bool is_registry(const char* upper_path) { return file_name_of(upper_path) == kRegistryName; }

void registry_key(char* out12, const char* path) {
    // The key is 12 characters, blank-padded and without a terminator: a shorter name is filled up
    // and a longer one cut. A caller who passes it on as text must supply the ending zero.
    std::string name = file_name_of(path);
    std::memset(out12, ' ', 12);
    std::memcpy(out12, name.data(), std::min<size_t>(name.size(), 12));
}

int find_open(const std::string& real) {
    for (int h = kFirstHandle; h <= kLastHandle; ++h)
        if (g_table.slots[h] && g_real_path[h] == real) return h;
    return 0;
}

// Releases only this side's memory. The record manager's own close has to come before it, as the
// position block goes with the control block.
void free_slot(int h) {
    delete g_table.slots[h];
    g_table.slots[h] = nullptr;
    g_real_path[h].clear();
}

}  // namespace

FileTable& file_table() { return g_table; }

// nullptr stands for both a handle out of range and an empty slot; callers who must tell them
// apart ask valid_handle again.
FileControlBlock* file_block(int handle) { return valid_handle(handle) ? g_table.slots[handle] : nullptr; }

void set_shutdown_error_reporter(ShutdownErrorReporter reporter) {
    g_shutdown_reporter = reporter ? reporter : default_shutdown_report;
}

int16_t init_file_table(int16_t multi_user) {
    for (int h = 0; h < kFileSlots; ++h)
        if (g_table.slots[h]) free_slot(h);
    g_table.initialised = true;
    g_table.multi_user = multi_user;
    set_idle_hook(recman::release_read_snapshots);
    int handle = 0;
    // The result is not looked at: start-up goes on without a registry in the current directory,
    // and a later open_file reports what it meets.
    open_file(&handle, kRegistryName, kModeNormal);
    return 0;
}

int16_t open_file(int* handle, const char* path, int16_t mode) {
    // A longer path would be cut to another file's name (and a cut registry
    // name would look for its own registry without end).
    if (std::strlen(path) > kPathSize) return recman::kInvalidFileName;
    // The other overload puts the path in capitals in place, so it works on a copy and the
    // caller's text stays as it was.
    char copy[kPathSize + 1] = {};
    std::snprintf(copy, sizeof copy, "%s", path);
    return open_file(handle, copy, mode);
}

namespace {

// Where an open puts its handle: the lowest free slot, one given slot, or
// (for a registry opened on the way to a given slot) the highest free slot
// but that one.
struct SlotChoice {
    // 0 in exact or avoid means no such wish, since 0 is no handle.
    int exact = 0;
    int avoid = 0;
    bool another = false;   // a further handle on a file that is open already
};

int free_slot_for(const SlotChoice& choice) {
    // A given slot that is taken yields 0, never a neighbour, so the caller's old handle number is
    // kept or the open fails.
    if (choice.exact != 0) return g_table.slots[choice.exact] ? 0 : choice.exact;
    if (choice.avoid != 0) {
        // From the top down, because ordinary opens fill the table from the bottom and the wanted
        // slot is to stay free.
        for (int h = kLastHandle; h >= kFirstHandle; --h)
            if (h != choice.avoid && g_table.slots[h] == nullptr) return h;
        return 0;
    }
    for (int h = kFirstHandle; h <= kLastHandle; ++h)
        if (g_table.slots[h] == nullptr) return h;
    return 0;
}

// The last open or create that failed, for the fatal report.
std::string g_refused_path;
// Kept beside the path because errno itself may be changed by later calls before the report is
// shown.
int g_refused_errno = 0;

void note_outcome(const char* path, int16_t status, int system_error) {
    if (status == 0 || status == kAlreadyOpen) {
        g_refused_path.clear();
        g_refused_errno = 0;
        return;
    }
    // An inner failure (the registry on the way) is the one to name.
    if (!g_refused_path.empty()) return;
    // The outer calls empty the path before they start, so a filled one here was noted by a nested
    // open. When the registry cannot be opened, its name stays although open_file then notes the
    // data file too.
    g_refused_path = path;
    g_refused_errno = system_error;
}

int16_t open_into(int* handle, char* path, int16_t mode, const SlotChoice& choice) {
    if (std::strlen(path) > kPathSize) return recman::kInvalidFileName;
    upper_in_place(path);
    const std::string real = dos::real_path(path);
    // An open file gives back the handle it has and kAlreadyOpen, with the mode asked for ignored.
    // Callers must not take that handle for a new one of their own.
    if (int h = choice.another ? 0 : find_open(real)) {
        *handle = h;
        return kAlreadyOpen;
    }
    // Ends the recursion below: a registry needs no lookup, so a data file's open goes one level
    // down and no further.
    const bool registry = is_registry(path);
    FileParamsRecord params{};
    if (!registry) {
        int reg = 0;
        std::string reg_path = registry_path(path);
        // The registry is told to keep away from the slot its data file wants. The new choice also
        // leaves another false, so a further handle on a data file still shares the registry
        // already open.
        const SlotChoice reg_choice{0, choice.exact};
        int16_t st = open_into(&reg, reg_path.data(), kModeNormal, reg_choice);
        if (st != 0 && st != kAlreadyOpen) return st;
        // One byte more than the key, so that pad_key finds the end of the 12 characters.
        char key[13] = {};
        registry_key(key, path);
        st = read_record(reg, key, &params, sizeof params);
        // A file missing from its registry is not opened at all, since its record lengths would be
        // unknown.
        if (st == recman::kKeyNotFound) return kNotRegistered;
        if (st != 0) return st;
    }
    // The slot is chosen after the registry's open, which may have taken one. With 3 and 4 the
    // lowest free slots, the registry gets 3 and the file 4.
    const int h = free_slot_for(choice);
    if (h == 0) return kNoSlot;
    auto* fcb = new (std::nothrow) FileControlBlock();
    if (fcb == nullptr) return kNoControlBlock;
    g_table.slots[h] = fcb;
    g_real_path[h] = real;
    std::snprintf(fcb->path, sizeof fcb->path, "%s", path);

    std::memset(fcb->key_buffer, 0, kKeyBufferSize);
    // An open hands the file name over in the key buffer and the mode in the place of the key
    // number.
    std::snprintf(reinterpret_cast<char*>(fcb->key_buffer), kKeyBufferSize, "%s", path);
    uint16_t len = 0;
    errno = 0;
    int16_t st = rm(recman::kOpen, fcb, nullptr, &len, mode);
    if (st != 0) {
        // Saved before free_slot, whose clean-up could change errno, and put back afterwards for
        // the fatal report.
        const int why = errno;
        free_slot(h);
        note_outcome(path, st, why);
        errno = why;
        return st;
    }
    // The file name must go, or it would be taken for a key by a walk begun without start_read.
    std::memset(fcb->key_buffer, 0, kKeyBufferSize);
    fcb->first_read = 1;
    fcb->key_number = 0;
    fcb->lock_held = 0;
    fcb->placeholder_inserted = 0;
    if (registry) {
        fcb->key_length = kRegistryKey;
        fcb->max_record_length = kRegistryRecord;
        fcb->fixed_record_length = kRegistryRecord;
        fcb->open_mode = 0;
    } else {
        // The lengths come from the registry record. They size the work buffers and bound what
        // deliver and store_record let through.
        fcb->max_record_length = params.max_record_length;
        fcb->fixed_record_length = params.fixed_record_length;
        fcb->open_mode = mode;
        // Fills in the key length, without which pad_key would cut keys to nothing. It finds the
        // file by its handle, so the slot must be filled by now.
        st = stat_file(h);
        if (st != 0) {
            uint16_t zero = 0;
            // The close's own status is dropped: the caller is told why the statistics failed.
            rm(recman::kClose, fcb, nullptr, &zero, 0);
            free_slot(h);
            return st;
        }
    }
    *handle = h;
    return 0;
}

}  // namespace

int16_t open_file(int* handle, char* path, int16_t mode) {
    g_refused_path.clear();
    const int16_t st = open_into(handle, path, mode, SlotChoice{});
    note_outcome(path, st, errno);
    return st;
}

int16_t open_file_again(int* handle, const char* path, int16_t mode) {
    g_refused_path.clear();
    char copy[kPathSize + 1] = {};
    if (std::strlen(path) > kPathSize) return recman::kInvalidFileName;
    std::snprintf(copy, sizeof copy, "%s", path);
    SlotChoice choice;
    // Skips the search for an open handle, so the file gets a second slot with a place and a lock
    // of its own.
    choice.another = true;
    const int16_t st = open_into(handle, copy, mode, choice);
    note_outcome(copy, st, errno);
    return st;
}

// The pointer is into the stored text and holds only until the next open or create changes it.
const char* last_refused_path() { return g_refused_path.c_str(); }
int last_refused_system_error() { return g_refused_errno; }

int16_t open_file_in_slot(int slot, const char* path, int16_t mode) {
    if (!valid_handle(slot)) return kNoSlot;
    if (std::strlen(path) > kPathSize) return recman::kInvalidFileName;
    char copy[kPathSize + 1] = {};
    std::snprintf(copy, sizeof copy, "%s", path);
    if (g_table.slots[slot] != nullptr) {
        // Already back in its slot (a registry reopened on the way)?
        upper_in_place(copy);
        // The names are compared as mapped paths, so another spelling of the same file still
        // counts as being back.
        return find_open(dos::real_path(copy)) == slot ? kAlreadyOpen : kNoSlot;
    }
    int h = 0;
    return open_into(&h, copy, mode, SlotChoice{slot, 0});
}

int16_t close_file(int handle) {
    if (!valid_handle(handle)) return kBadCloseHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return kNoSlot;
    if (fcb->lock_held) {
        // The lock goes first, while the file is open, because a placeholder record must still be
        // deleted. If that fails the file stays open with its lock noted.
        int16_t st = unlock_name(handle, reinterpret_cast<const char*>(fcb->lock_key));
        if (st != 0) return st;
    }
    uint16_t len = 0;
    int16_t st = rm(recman::kClose, fcb, nullptr, &len, 0);
    // The slot is kept when the close fails, so the handle stays valid and the close can be tried
    // again.
    if (st != 0) return st;
    free_slot(handle);
    return 0;
}

int16_t stat_file(int handle) {
    FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return valid_handle(handle) ? static_cast<int16_t>(recman::kFileNotOpen) : kBadHandle;
    WorkBuffer buf(1024);
    if (!buf.ok()) return kNoStatBuffer;
    uint16_t len = 1024;
    int16_t st = rm(recman::kStat, fcb, buf.data, &len, 0);
    if (st != 0) return st;
    // In the statistics the record count is the 4 bytes from offset 6 and the first key's length
    // the 2 bytes from offset 18. They are copied with memcpy because an offset like 6 need not
    // suit a 4-byte read.
    std::memcpy(&fcb->record_count, buf.data + 6, 4);
    std::memcpy(&fcb->key_length, buf.data + 18, 2);
    return 0;
}

int16_t read_record(int handle, const char* key, void* record, uint16_t capacity) {
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    unsigned char padded[kKeyBufferSize];
    pad_key(padded, key, fcb->key_length);
    // A record that exists only as this station's lock is not seen by it.
    if (multi_user() && fcb->lock_held && fcb->placeholder_inserted &&
        std::memcmp(padded, fcb->lock_key, kKeyBufferSize) == 0)
        return recman::kKeyNotFound;
    std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
    // Without a record this only asks whether the key exists: no data is read and the saved
    // position stays where it was.
    if (record == nullptr) {
        uint16_t len = 0;
        return rm(static_cast<uint16_t>(recman::kGetEqual + recman::kKeyOnly), fcb, nullptr, &len, 0);
    }
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    uint16_t len = fcb->max_record_length;
    int16_t st = rm(recman::kGetEqual, fcb, buf.data, &len, 0);
    if (st != 0) return st;
    st = deliver(fcb, buf.data, len, record, capacity);
    if (st != 0) return st;
    // This also moves the place of a walk on the same handle: its next step goes on from the
    // record read here.
    return save_position(fcb);
}

namespace {

// Stores `send` bytes of `data` under key 0 by `operation`: in one step of
// the engine that updates or inserts (so a record two stations write at the
// same moment is inserted once), or as an insert only. Short records go out
// at the fixed length.
int16_t store_record(FileControlBlock* fcb, const char* key, const unsigned char* data, uint16_t length,
                     uint16_t operation = recman::kWriteByKey) {
    if (length > fcb->max_record_length) return recman::kDataBufferTooShort;
    unsigned char padded[kKeyBufferSize];
    pad_key(padded, key, fcb->key_length);
    // With a fixed length of 64, a 40-byte record goes out as 64 bytes, the last 24 zero, and an
    // 80-byte one goes out as it is. The padding is done in a copy, since reading 64 bytes from
    // the caller would run past its record.
    const uint16_t send = std::max(length, fcb->fixed_record_length);
    std::vector<unsigned char> padded_record;
    if (send > length) {
        padded_record.assign(send, 0);
        std::memcpy(padded_record.data(), data, length);
        data = padded_record.data();
    }
    std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
    uint16_t len = send;
    const int16_t st = rm(operation, fcb, const_cast<unsigned char*>(data), &len, 0);
    if (st != 0) return st;
    // rm has copied back the key the engine left, so the padded key is set again.
    std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
    // Real data now stands where the lock's placeholder was. Left set, the flag would make
    // read_record hide the record and unlock_name delete it.
    if (fcb->lock_held && std::memcmp(padded, fcb->lock_key, kKeyBufferSize) == 0)
        fcb->placeholder_inserted = 0;
    return 0;
}

FileControlBlock* writable_block(int handle, int16_t* status) {
    *status = 0;
    // The tests run from the handle to the slot to the mode, each needing the one before; the
    // caller gets either a block or a status, never both.
    if (!valid_handle(handle)) *status = kBadHandle;
    else if (g_table.slots[handle] == nullptr) *status = recman::kFileNotOpen;
    else if (g_table.slots[handle]->open_mode == kModeReadOnly) *status = kReadOnlyHandle;
    return *status == 0 ? g_table.slots[handle] : nullptr;
}

}  // namespace

namespace {

int16_t store_bounded(int handle, const char* key, const void* record, size_t capacity, uint16_t operation) {
    int16_t st = 0;
    FileControlBlock* fcb = writable_block(handle, &st);
    if (fcb == nullptr) return st;
    const auto* rec = static_cast<const unsigned char*>(record);
    // Fewer than two bytes cannot hold the length word that is read next.
    if (capacity < 2) return kDamagedRecord;
    // The record is sent as its own length word says, but never past the
    // caller's buffer: a length word beyond it cannot be right.
    const uint16_t word = length_word(rec);
    if (word < 2 || word > capacity) return kDamagedRecord;
    return store_record(fcb, key, rec, word, operation);
}

}  // namespace

int16_t write_record(int handle, const char* key, const void* record, size_t capacity) {
    return store_bounded(handle, key, record, capacity, recman::kWriteByKey);
}

// Unlike write_record, this does not replace a record that has the key already: the engine's
// refusal comes back as the status.
int16_t insert_record(int handle, const char* key, const void* record, size_t capacity) {
    return store_bounded(handle, key, record, capacity, recman::kInsert);
}

int16_t write_record_bytes(int handle, const char* key, const void* bytes, size_t length) {
    int16_t st = 0;
    FileControlBlock* fcb = writable_block(handle, &st);
    if (fcb == nullptr) return st;
    // Checked while the length is still a size_t: cut to 16 bits first, 65600 would become 64 and
    // pass.
    if (length > fcb->max_record_length) return recman::kDataBufferTooShort;
    return store_record(fcb, key, static_cast<const unsigned char*>(bytes), static_cast<uint16_t>(length));
}

int16_t delete_record(int handle, const char* key) {
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    if (fcb->open_mode == kModeReadOnly) return kReadOnlyHandle;
    unsigned char padded[kKeyBufferSize];
    pad_key(padded, key, fcb->key_length);
    // The engine deletes its current record, so the one meant must be made current first; when no
    // record has the key, the status comes back with nothing deleted.
    int16_t st = position_on(fcb, padded);
    if (st != 0) return st;
    uint16_t len = 0;
    st = rm(recman::kDelete, fcb, nullptr, &len, 0);
    if (st != 0) return st;
    // Only the placeholder's own key ends the placeholder.
    if (std::memcmp(padded, fcb->lock_key, kKeyBufferSize) == 0) fcb->placeholder_inserted = 0;
    return 0;
}

int16_t start_read(int handle, int16_t key_number, const char* key) {
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    fcb->first_read = 1;
    fcb->key_number = key_number;
    walk_key(fcb->key_buffer, key);
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    uint16_t len = fcb->max_record_length;
    unsigned char kept[kKeyBufferSize];
    std::memcpy(kept, fcb->key_buffer, kKeyBufferSize);
    // This get only tells the caller whether the exact key is there. After kKeyNotFound the walk
    // can still be made: its first step looks for the nearest key in its direction.
    int16_t st = rm(recman::kGetEqual, fcb, buf.data, &len, key_number);
    // The walk starts at the key given, not at the record that matched it.
    std::memcpy(fcb->key_buffer, kept, kKeyBufferSize);
    return st;
}

namespace {

// Where a walk left its handle's position block: on its saved position,
// unless some other call has moved it since.
bool still_in_place(const FileControlBlock* fcb) { return fcb->walk_mark == fcb->calls; }

// One step of a walk on one file: first read at the key buffer, later ones
// from the saved position (taken up again only when another call moved the
// position block). Leaves the record in `buf`.
int16_t step(FileControlBlock* fcb, bool forward, int16_t key_number, WorkBuffer& buf, uint16_t* len) {
    int16_t st;
    if (fcb->first_read) {
        *len = fcb->max_record_length;
        // Going forward, a start key M that no record has leads to the first key after it; going
        // backward, to the last one before it.
        st = rm(static_cast<uint16_t>(forward ? recman::kGetGreaterOrEqual : recman::kGetLessOrEqual), fcb, buf.data, len, key_number);
    } else {
        st = 0;
        if (!still_in_place(fcb)) {
            // A get by address takes the address from the first four bytes of the data buffer and
            // overwrites them with the record.
            std::memcpy(buf.data, &fcb->saved_position, 4);
            *len = fcb->max_record_length;
            // Giving the key number puts the engine back on this walk's path, so that the next or
            // previous record is the neighbour in key order.
            st = rm(recman::kGetDirect, fcb, buf.data, len, key_number);
        }
        if (st == 0) {
            *len = fcb->max_record_length;
            st = rm(static_cast<uint16_t>(forward ? recman::kGetNext : recman::kGetPrevious), fcb, buf.data, len, key_number);
        }
    }
    // Marks the end in the key buffer, from which read_key copies.
    if (st == recman::kEndOfFile) fcb->key_buffer[0] = 0xFF;
    if (st != 0) return st;
    // Cleared only after a record was read, so a first step that fails is made again as a first
    // step.
    fcb->first_read = 0;
    unsigned char pos[4] = {};
    uint16_t plen = sizeof pos;
    st = rm(recman::kGetPosition, fcb, pos, &plen, key_number);
    if (st == 0) {
        std::memcpy(&fcb->saved_position, pos, 4);
        // Taken after the position call, which counts as well. If the count was 10, the read makes
        // it 11 and the position call 12, so the mark is 12; a read_record in between would make
        // it 14 and force the get by address.
        fcb->walk_mark = fcb->calls;
    }
    return st;
}

int16_t walk(int data_handle, int sort_handle, void* record, uint16_t capacity, bool forward) {
    if (!valid_handle(data_handle)) return kBadHandle;
    FileControlBlock* data = g_table.slots[data_handle];
    if (data == nullptr) return recman::kFileNotOpen;
    // No sort file, or the data file named as its own, means a walk along the data file's current
    // key path.
    const bool through_sort = sort_handle != 0 && sort_handle != data_handle;
    if (!through_sort) {
        WorkBuffer buf(data->max_record_length);
        if (!buf.ok()) return kNoWorkBuffer;
        uint16_t len = 0;
        int16_t st = step(data, forward, data->key_number, buf, &len);
        if (st != 0) return st;
        return deliver(data, buf.data, len, record, capacity);
    }
    if (!valid_handle(sort_handle)) return kBadHandle;
    FileControlBlock* sort = g_table.slots[sort_handle];
    if (sort == nullptr) return recman::kFileNotOpen;
    WorkBuffer entry(sort->max_record_length);
    WorkBuffer buf(data->max_record_length);
    if (!entry.ok() || !buf.ok()) return kNoWorkBuffer;
    for (;;) {
        uint16_t len = 0;
        int16_t st = step(sort, forward, forward ? 0 : sort->key_number, entry, &len);
        if (st != 0) return st;
        // A sort entry begins with the address of its data record, as add_sort_entry wrote it, and
        // the key after it only gives the order.
        std::memcpy(buf.data, entry.data, 4);
        len = data->max_record_length;
        // The place of this walk is kept by the sort file alone. The data file's saved position is
        // not set here, so a walk of its own on that handle finds its place again, and
        // add_sort_entry would not see this record.
        st = rm(recman::kGetDirect, data, buf.data, &len, forward ? 0 : data->key_number);
        // A selected record another station deleted since is passed over.
        if (st == recman::kInvalidRecordAddress) continue;
        if (st != 0) return st;
        return deliver(data, buf.data, len, record, capacity);
    }
}

}  // namespace

int16_t read_forward(int data_handle, int sort_handle, void* record, uint16_t capacity) {
    return walk(data_handle, sort_handle, record, capacity, true);
}

int16_t read_backward(int data_handle, int sort_handle, void* record, uint16_t capacity) {
    return walk(data_handle, sort_handle, record, capacity, false);
}

int16_t read_key(int handle, char* out, size_t capacity) {
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    if (capacity == 0) return recman::kDataBufferTooShort;
    // The key of the walk's own path, whole: not cut to key 0's length.
    std::memset(out, 0, capacity);
    // One byte is kept for the ending zero. A key that fills the whole buffer has no zero of its
    // own, hence strnlen.
    const size_t n = std::min(strnlen(reinterpret_cast<const char*>(fcb->key_buffer), kKeyBufferSize), capacity - 1);
    std::memcpy(out, fcb->key_buffer, n);
    return 0;
}

int16_t start_step(int handle) {
    FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return valid_handle(handle) ? static_cast<int16_t>(recman::kFileNotOpen) : kBadHandle;
    // The same flag starts the key walks, so one handle can carry a walk by key or a walk by
    // steps, not both in turn.
    fcb->first_read = 1;
    return 0;
}

// The first step from the file's start; later ones from the saved position,
// taken up again by address alone (key number -1: no key path).
int16_t step_forward(int handle, void* record, uint16_t capacity) {
    FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return valid_handle(handle) ? static_cast<int16_t>(recman::kFileNotOpen) : kBadHandle;
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    uint16_t len = fcb->max_record_length;
    int16_t st;
    if (fcb->first_read) {
        st = rm(recman::kStepFirst, fcb, buf.data, &len, 0);
    } else {
        st = 0;
        if (!still_in_place(fcb)) {
            // The saved address goes where the engine looks for it, at the front of the data
            // buffer.
            std::memcpy(buf.data, &fcb->saved_position, 4);
            st = rm(recman::kGetDirect, fcb, buf.data, &len, -1);
        }
        if (st == 0) {
            len = fcb->max_record_length;
            st = rm(recman::kStepNext, fcb, buf.data, &len, 0);
        }
    }
    if (st != 0) return st;
    fcb->first_read = 0;
    if (int16_t p = save_position(fcb); p != 0) return p;
    // Set after save_position, whose call counts too; an earlier mark would make every step fetch
    // its old record again.
    fcb->walk_mark = fcb->calls;
    // The place is saved before the record is checked, so after kDamagedRecord or a buffer that is
    // too short the next step goes on to the following record.
    return deliver(fcb, buf.data, len, record, capacity);
}

int16_t set_step_filter(int handle, const recman::StepFilter* filter) {
    FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return valid_handle(handle) ? static_cast<int16_t>(recman::kFileNotOpen) : kBadHandle;
    // The engine's data pointer is not const, so it gets a copy. A null filter is sent as no data
    // with length 0.
    recman::StepFilter copy = filter ? *filter : recman::StepFilter{};
    uint16_t len = filter ? static_cast<uint16_t>(sizeof copy) : 0;
    // This counts as a call, so a walk under way takes up its saved position again at its next
    // step.
    return rm(recman::kSetStepFilter, fcb, filter ? &copy : nullptr, &len, 0);
}

namespace {

int16_t group_call(uint16_t op, int handle, recman::GroupMark* mark) {
    FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return valid_handle(handle) ? static_cast<int16_t>(recman::kFileNotOpen) : kBadHandle;
    // A begin or an abort carries no mark and so sends length 0; a mark is passed with its full
    // size, to be read or filled in.
    uint16_t len = mark != nullptr ? static_cast<uint16_t>(sizeof *mark) : 0;
    return rm(op, fcb, mark, &len, 0);
}

}  // namespace

int16_t begin_group(int handle) { return group_call(recman::kBeginGroup, handle, nullptr); }

int16_t end_group(int handle, const recman::GroupMark* mark) {
    // Copied because the caller's mark is const while rm takes a pointer it may write through.
    recman::GroupMark copy{};
    if (mark != nullptr) copy = *mark;
    return group_call(recman::kEndGroup, handle, mark != nullptr ? &copy : nullptr);
}

int16_t abort_group(int handle) { return group_call(recman::kAbortGroup, handle, nullptr); }

int16_t read_group_mark(int handle, recman::GroupMark* mark) { return group_call(recman::kReadGroupMark, handle, mark); }

int16_t path_holds_every_record(int handle, int16_t path, bool* every) {
    *every = false;
    FileControlBlock* fcb = file_block(handle);
    if (fcb == nullptr) return valid_handle(handle) ? static_cast<int16_t>(recman::kFileNotOpen) : kBadHandle;
    WorkBuffer buf(1024);
    if (!buf.ok()) return kNoStatBuffer;
    uint16_t len = 1024;
    if (int16_t st = rm(recman::kStat, fcb, buf.data, &len, 0); st != 0) return st;
    recman::FileSpec spec;
    std::memcpy(&spec, buf.data, sizeof spec);
    // The key specifications follow, one a segment; a path's count is its first segment's.
    int at_path = 0;
    bool first_segment = true;
    // Goes by the length the engine returned, so a part of a specification at the end is not read.
    for (size_t at = sizeof spec; at + sizeof(recman::KeySpec) <= len; at += sizeof(recman::KeySpec)) {
        recman::KeySpec key;
        std::memcpy(&key, buf.data + at, sizeof key);
        if (first_segment && at_path == path) {
            *every = key.key_count == spec.record_count;
            return 0;
        }
        // A segmented flag says the next specification belongs to the same path. With A segmented,
        // then B and C without the flag, path 0 is A and B and path 1 is C, so at_path moves on
        // after B and C is compared as path 1.
        first_segment = (key.flags & recman::kKeySegmented) == 0;
        if (first_segment) ++at_path;
    }
    return recman::kInvalidKeyNumber;
}

int16_t add_sort_entry(int data_handle, int sort_handle, const void* key) {
    if (!valid_handle(data_handle) || !valid_handle(sort_handle)) return kBadHandle;
    FileControlBlock* data = g_table.slots[data_handle];
    FileControlBlock* sort = g_table.slots[sort_handle];
    if (data == nullptr || sort == nullptr) return recman::kFileNotOpen;
    if (sort->open_mode == kModeReadOnly) return kReadOnlyHandle;
    WorkBuffer entry(sort->max_record_length);
    if (!entry.ok()) return kNoWorkBuffer;
    std::memset(entry.data, 0, sort->max_record_length);   // the byte after the key is zero
    // The entry points to the record last read on the data handle by read_record or by a walk
    // without a sort file, so this must follow that read with no other in between.
    std::memcpy(entry.data, &data->saved_position, 4);
    // Tested before subtracting, as a length below 4 would wrap round to a huge room.
    const size_t room = sort->max_record_length > 4 ? sort->max_record_length - 4u : 0u;
    // The sort file's whole key length is copied, whatever text is there, so the caller's key must
    // be at least that long. A 20-byte key fills bytes 4 to 23 and byte 24 of the 25-byte entry
    // stays zero.
    std::memcpy(entry.data + 4, key, std::min<size_t>(sort->key_length, room));
    uint16_t len = sort->max_record_length;
    return rm(recman::kInsert, sort, entry.data, &len, 0);
}

int16_t read_key_on_path(int handle, int16_t key_number, char* out, size_t capacity) {
    // Cleared before the checks, so a failed call leaves an empty text and not an old key.
    if (capacity > 0) std::memset(out, 0, capacity);
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    std::memcpy(buf.data, &fcb->saved_position, 4);
    uint16_t len = fcb->max_record_length;
    // Reads the saved record once more, this time on the other path, which makes the engine leave
    // that path's key in the key buffer.
    const int16_t st = rm(recman::kGetDirect, fcb, buf.data, &len, key_number);
    if (st != 0) return st;
    // From here on a walk on this handle follows the new path from this record.
    fcb->key_number = key_number;
    if (capacity == 0) return 0;
    const size_t n = strnlen(reinterpret_cast<const char*>(fcb->key_buffer), std::min<size_t>(kKeyBufferSize, capacity - 1));
    std::memcpy(out, fcb->key_buffer, n);
    return 0;
}

namespace {

// lock_name's steps, with a get that waits for a lock held elsewhere or
// one that answers 84 at once.
int16_t lock_record(int handle, const char* key, bool wait) {
    if (!multi_user()) return 0;
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    unsigned char padded[kKeyBufferSize];
    pad_key(padded, key, fcb->key_length);
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    // The kind of lock is added to the operation number; nothing else differs between waiting and
    // not waiting.
    const uint16_t locked_get =
        static_cast<uint16_t>(recman::kGetEqual + (wait ? recman::kSingleWaitLock : recman::kSingleNoWaitLock));
    for (int attempt = 0;; ++attempt) {
        std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
        uint16_t len = fcb->max_record_length;
        int16_t st = rm(locked_get, fcb, buf.data, &len, 0);
        // The lock is another station's, so nothing is noted on this handle.
        if (st == recman::kRecordLocked) return st;
        if (st != recman::kKeyNotFound) {
            std::memcpy(fcb->lock_key, padded, kKeyBufferSize);
            fcb->lock_held = 1;
            // A record that was there before is not this station's to remove: unlock_name then
            // only lets the lock go.
            fcb->placeholder_inserted = 0;
            return st;
        }
        // A key without a record can be locked only by writing a placeholder, which a read-only
        // handle may not do.
        if (fcb->open_mode == kModeReadOnly) return kReadOnlyHandle;
        std::memset(buf.data, 0, fcb->max_record_length);
        // The placeholder is a record of the full length, all zero but for its length word, low
        // byte first, and the key that follows it.
        buf.data[0] = static_cast<unsigned char>(fcb->max_record_length & 0xFF);
        buf.data[1] = static_cast<unsigned char>(fcb->max_record_length >> 8);
        const size_t room = fcb->max_record_length > 2 ? fcb->max_record_length - 2u : 0u;
        // The key starts at byte 2, right after the length word, matching the position 3, counted
        // from 1, that create_file gives it.
        std::memcpy(buf.data + 2, padded, std::min<size_t>(fcb->key_length, room));
        len = fcb->max_record_length;
        st = rm(recman::kInsertPlaceholder, fcb, buf.data, &len, 0);
        // Another station put its own placeholder there at the same moment:
        // lock what is there now.
        if (st == recman::kDuplicateKey && attempt == 0) continue;
        if (st != 0) return st;
        std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
        len = fcb->max_record_length;
        // The insert does not lock what it wrote, so the locking get is made again on the new
        // record.
        st = rm(locked_get, fcb, buf.data, &len, 0);
        std::memcpy(fcb->lock_key, padded, kKeyBufferSize);
        fcb->lock_held = 1;
        // While this is set, read_record answers kKeyNotFound for the key and unlock_name deletes
        // the record; store_record clears it when real data is written.
        fcb->placeholder_inserted = 1;
        return st;
    }
}

}  // namespace

int16_t lock_name(int handle, const char* key) { return lock_record(handle, key, false); }

int16_t lock_name_and_wait(int handle, const char* key) { return lock_record(handle, key, true); }

int16_t take_record_lock(int handle, const char* key, int* passed_over) {
    const int16_t st = lock_name(handle, key);
    // Only a lock held elsewhere is counted, so a caller running through many records can tell how
    // many it had to leave out.
    if (st == recman::kRecordLocked && passed_over != nullptr) ++*passed_over;
    return st;
}

int16_t test_record_lock(int handle, const char* key) {
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    unsigned char padded[kKeyBufferSize];
    pad_key(padded, key, fcb->key_length);
    // This station's own lock counts as free, and the engine is not asked.
    if (fcb->lock_held && std::memcmp(padded, fcb->lock_key, kKeyBufferSize) == 0) return 0;
    WorkBuffer buf(fcb->max_record_length);
    if (!buf.ok()) return kNoWorkBuffer;
    std::memcpy(fcb->key_buffer, padded, kKeyBufferSize);
    uint16_t len = fcb->max_record_length;
    // A lock of the several kind, so that the one lock lock_name keeps on
    // this handle stays as it is; then that one record let go again.
    int16_t st = rm(static_cast<uint16_t>(recman::kGetEqual + recman::kMultiNoWaitLock), fcb, buf.data, &len, 0);
    if (st != 0) return st;
    unsigned char pos[4] = {};
    uint16_t plen = sizeof pos;
    // The engine lets go of one record of several by its address, so that is fetched first.
    st = rm(recman::kGetPosition, fcb, pos, &plen, 0);
    if (st != 0) return st;
    plen = sizeof pos;
    // Key number -1 with an address releases just that record; the call in unlock_name gives no
    // address and releases the handle's single lock.
    return rm(recman::kUnlock, fcb, pos, &plen, -1);
}

// The key passed is not used: a handle notes one lock, and the one in lock_key is released.
int16_t unlock_name(int handle, const char*) {
    if (!multi_user()) return 0;
    if (!valid_handle(handle)) return kBadHandle;
    FileControlBlock* fcb = g_table.slots[handle];
    if (fcb == nullptr) return recman::kFileNotOpen;
    if (fcb->placeholder_inserted) {
        char key[kKeyBufferSize + 1] = {};
        std::memcpy(key, fcb->lock_key, kKeyBufferSize);
        // The placeholder is deleted before the lock is let go, so no other station can lock a
        // record that is about to vanish.
        int16_t st = delete_record(handle, key);
        // A placeholder that is already gone is as good as deleted, so the release goes on.
        if (st != 0 && st != recman::kKeyNotFound) return st;
        fcb->placeholder_inserted = 0;
    }
    uint16_t len = 0;
    int16_t st = rm(recman::kUnlock, fcb, nullptr, &len, 0);
    if (st != 0) return st;
    std::memset(fcb->lock_key, 0, kKeyBufferSize);
    fcb->lock_held = 0;
    fcb->placeholder_inserted = 0;
    return 0;
}

CreateShape create_shape(const char* upper_path, uint16_t key_length, uint16_t max_record_length,
                         uint16_t fixed_record_length) {
    CreateShape shape{};
    const bool sort_file = max_record_length == 0;
    const bool variable = !sort_file && max_record_length != fixed_record_length;
    uint16_t L;
    // Four bytes of record address, the key, and one zero byte: a 20-byte key gives entries of 25
    // bytes.
    if (sort_file) L = static_cast<uint16_t>(key_length + 5);
    else if (!variable) L = max_record_length;
    else L = static_cast<uint16_t>(fixed_record_length + 4);
    // Keeps the remainders below from dividing by zero.
    if (L == 0) L = 1;
    uint16_t best = 512;
    // Looks for the page size that leaves the fewest bytes over once 6 are taken off; on a tie the
    // smaller page stays. With L = 150, 512 leaves 56, 1536 leaves 30 and 2560 leaves 4, the least
    // of the eight sizes, so 2560 is chosen.
    for (uint16_t p = 512; p <= 4096; p = static_cast<uint16_t>(p + 512))
        if ((p - 6) % L < (best - 6) % L) best = p;
    // The page then grows until it holds at least 8 keys: for a 100-byte key 512 holds 5, so it
    // becomes 1024, which holds 10.
    uint16_t P = best;
    while (key_length > 0 && P / key_length < 8 && P < 4096) P = static_cast<uint16_t>(P + 512);
    if (variable && P - 6 < max_record_length) P = static_cast<uint16_t>(P + 512);
    // The step before can take a 4096-byte page to 4608, so the limit is applied after it.
    if (P > 4096) P = 4096;
    const std::string name = file_name_of(upper_path);
    if ((name == "P1.DAT" || name == "P2.DAT" || name == "PX.TMP") && P < 1024) P = 1024;
    shape.record_length = L;
    shape.fixed_length = L;
    shape.page_size = P;
    return shape;
}

int16_t register_file(const char* path, uint16_t key_length, uint16_t fixed_record_length,
                      uint16_t max_record_length) {
    std::string reg_path = registry_path(path);
    // The first file made in a directory brings its registry with it. create_file does not
    // register a registry, so the two functions do not call each other without end.
    if (!dos::path_exists(reg_path)) {
        int16_t st = create_file(reg_path.c_str(), kRegistryKey, kRegistryRecord, kRegistryRecord);
        if (st != 0) return st;
    }
    // A control block outside the table: no slot is needed, and the registry can be opened here
    // even while a handle has it open.
    FileControlBlock reg{};
    std::snprintf(reinterpret_cast<char*>(reg.key_buffer), kKeyBufferSize, "%s", reg_path.c_str());
    uint16_t len = 0;
    int16_t st = rm(recman::kOpen, &reg, nullptr, &len, kModeNormal);
    if (st != 0) return st;
    FileParamsRecord rec{};
    rec.length = kRegistryRecord;
    registry_key(rec.file_name, path);
    rec.key_length = key_length;
    rec.fixed_record_length = fixed_record_length;
    rec.max_record_length = max_record_length;
    len = sizeof rec;
    // Inserting first and updating only on a duplicate saves a lookup for new files.
    st = rm(recman::kInsert, &reg, &rec, &len, 0);
    if (st == recman::kDuplicateKey) {
        FileParamsRecord old{};
        std::memset(reg.key_buffer, 0, kKeyBufferSize);
        // The 12 characters have no terminator, so they are copied by count into the cleared
        // buffer.
        std::memcpy(reg.key_buffer, rec.file_name, 12);
        len = sizeof old;
        st = rm(recman::kGetEqual, &reg, &old, &len, 0);
        // A file made again as it was (a new sort file each run) changes nothing.
        if (st == 0 && (len != sizeof rec || std::memcmp(&old, &rec, sizeof rec) != 0)) {
            len = sizeof rec;
            // Changes the record the get just made current, so no other call may come between the
            // two.
            st = rm(recman::kUpdate, &reg, &rec, &len, 0);
        }
    }
    uint16_t zero = 0;
    int16_t close_st = rm(recman::kClose, &reg, nullptr, &zero, 0);
    // The close is made in either case, but an earlier failure is the one reported.
    return st != 0 ? st : close_st;
}

int16_t create_file(const char* path, uint16_t key_length, uint16_t max_record_length,
                    uint16_t fixed_record_length) {
    if (std::strlen(path) > kPathSize) return recman::kInvalidFileName;
    char copy[kPathSize + 1] = {};
    std::snprintf(copy, sizeof copy, "%s", path);
    return create_file(copy, key_length, max_record_length, fixed_record_length);
}

int16_t create_file(char* path, uint16_t key_length, uint16_t max_record_length, uint16_t fixed_record_length) {
    if (std::strlen(path) > kPathSize) return recman::kInvalidFileName;
    upper_in_place(path);
    const bool sort_file = max_record_length == 0;
    const bool variable = !sort_file && max_record_length != fixed_record_length;
    CreateShape shape = create_shape(path, key_length, max_record_length, fixed_record_length);

    // Room for the three parts the create call expects one after the other: file, key and
    // collating sequence. The last is sent only when the key uses it.
    unsigned char spec[sizeof(recman::FileSpec) + sizeof(recman::KeySpec) + sizeof(recman::CollatingSequence)] = {};
    recman::FileSpec fs{};
    fs.record_length = shape.record_length;
    fs.page_size = shape.page_size;
    fs.key_count = 1;
    fs.flags = variable ? (recman::kFileVariableLength | recman::kFileFreeSpace10) : 0;
    recman::KeySpec ks{};
    // Positions count from 1. A sort entry's key follows the 4-byte address and an ordinary
    // record's the 2-byte length word.
    ks.position = sort_file ? 5 : 3;
    ks.length = key_length;
    ks.flags = 0;
    uint16_t spec_length = sizeof fs + sizeof ks;
    // Dictionary, code and parameter files keep the plain byte order.
    const std::string name = file_name_of(path);
    // The words may stand anywhere in the name, so MYCODES.DAT keeps the plain order too, while a
    // directory called CODES has no effect.
    const bool alternate = !contains(name, "DDB") && !contains(name, "CODES") && !contains(name, "PARM");
    if (alternate) {
        ks.flags = recman::kKeyAlternate;
        std::FILE* f = std::fopen(dos::to_linux_path("UPPER.ALT").c_str(), "rb");
        if (f == nullptr) return kNoCollatingFile;
        // Read straight into its place behind the two specifications, which the loop below fills
        // in.
        size_t got = std::fread(spec + spec_length, 1, sizeof(recman::CollatingSequence), f);
        if (std::fclose(f) != 0) return kCollatingCloseFailed;
        // A table that is too short would leave the last characters without a proper order, so no
        // file is created with it.
        if (got != sizeof(recman::CollatingSequence)) return kNoCollatingFile;
        spec_length = static_cast<uint16_t>(spec_length + sizeof(recman::CollatingSequence));
    }
    int16_t st;
    for (;;) {
        // Copied in again on each pass, because the page size may have grown since the last.
        std::memcpy(spec, &fs, sizeof fs);
        std::memcpy(spec + sizeof fs, &ks, sizeof ks);
        FileControlBlock scratch{};
        std::snprintf(reinterpret_cast<char*>(scratch.key_buffer), kKeyBufferSize, "%s", path);
        uint16_t len = spec_length;
        errno = 0;
        st = rm(recman::kCreate, &scratch, spec, &len, 0);
        // The engine found the key too long for the page, so the next larger page is tried, from
        // 1024 to 1536 and so on up to 4096. Any other answer ends the loop.
        if (st != recman::kKeyLength || fs.page_size >= 4096) break;
        fs.page_size = static_cast<uint16_t>(fs.page_size + 512);
    }
    g_refused_path.clear();
    note_outcome(path, st, errno);
    if (st != 0) return st;
    if (is_registry(path)) return 0;
    // The registry gets the length the file was really made with: a variable file with a fixed
    // part of 60 is entered as 64, and a sort file has its entry length as both fixed and maximum
    // length.
    const uint16_t fixed = sort_file || variable ? shape.record_length : fixed_record_length;
    const uint16_t max = sort_file ? shape.record_length : max_record_length;
    return register_file(path, key_length, fixed, max);
}

int16_t close_all_and_reset() {
    for (int h = kFirstHandle; h <= kLastHandle; ++h) {
        if (g_table.slots[h] == nullptr) continue;
        int16_t st = close_file(h);
        // One file that will not close stops everything here, so the record manager is not reset
        // under a file still open.
        if (st > 0 && st != recman::kFileNotOpen) return st;
    }
    return reset_record_manager();
}

void close_files_except(int kept) {
    // Nothing to do before init_file_table or after close_all_files.
    if (!g_table.initialised) return;
    for (int h = kFirstHandle; h <= kLastHandle; ++h)
        if (h != kept && g_table.slots[h]) close_file(h);
}

int16_t close_all_files() {
    int16_t last = 0;
    if (g_table.initialised) {
        for (int h = kFirstHandle; h <= kLastHandle; ++h)
            if (g_table.slots[h]) last = close_file(h);
        // Cleared so that a second call, as when an orderly end follows the fatal report, closes
        // nothing again and only flushes.
        g_table.initialised = false;
        // Gives files that would not close a second try and then resets the engine; a failure goes
        // to the installed reporter and not into the return value.
        int16_t st = close_all_and_reset();
        if (st != 0) g_shutdown_reporter(st);
    }
    std::fflush(nullptr);
    return last;
}
