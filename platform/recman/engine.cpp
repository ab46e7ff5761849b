// The engine behind interrupt 7Bh: reads the parameter block, finds the
// position block's engine-side state, runs the operation and writes back
// the status word and the data length. Owns the table of open position
// blocks and the files they share within this process.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/dos/far_address.h"
#include "platform/dos/path_mapping.h"
#include "platform/recman/cursor.h"
#include "platform/recman/file_store.h"
#include "platform/recman/recman.h"
#include "platform/recman/record_locks.h"

namespace recman {
namespace {

using detail::Cursor;
using detail::FileShape;
using detail::FileStore;
using detail::Row;
using detail::Seek;

// What the engine keeps in the caller's 128-byte position block.
#pragma pack(push, 1)
struct BlockTag {
    char magic[4];
    uint32_t index;
    uint64_t generation;
};
#pragma pack(pop)
static_assert(sizeof(BlockTag) <= kPositionBlockSize);
constexpr char kMagic[4] = {'P', 'M', 'P', 'B'};

constexpr uint16_t kVersionMajor = 6;
constexpr uint16_t kVersionMinor = 10;
constexpr uint16_t kInterruptSegment = 0xC800;
// A waiting lock (+100, +300) held by another process is tried again at
// this interval until the wait is over; then the answer is 84.
constexpr int64_t kLockPollMs = 15;
constexpr int64_t kLockWaitMs = 5000;

// One file as this process has it open; shared by its position blocks.
struct OpenFile {
    std::string path;
    FileStore store;
    int users = 0;
    int accelerated_users = 0;
};

struct Block {
    uint64_t generation = 0;
    std::shared_ptr<OpenFile> file;
    detail::BlockLocks locks;
    Cursor cursor;
    bool read_only = false;
    bool accelerated = false;
    uint32_t single_lock = 0;
    std::vector<uint32_t> multi_locks;
    // Let go while the file's group was open: held until the group ends, so
    // no station changes a record on what it read before the group's
    // writes reached the file.
    std::vector<uint32_t> deferred;

    bool holds(uint32_t address) const {
        return address != 0 && (single_lock == address ||
                                std::find(multi_locks.begin(), multi_locks.end(), address) != multi_locks.end() ||
                                std::find(deferred.begin(), deferred.end(), address) != deferred.end());
    }
};

struct Engine {
    std::vector<std::unique_ptr<Block>> blocks;
    std::map<std::string, std::shared_ptr<OpenFile>> files;
    uint64_t next_generation = 1;
    bool present = true;
    bool stopped = false;
    bool forked = false;   // set in a child process by fork
};

Engine& engine() {
    static Engine* e = [] {
        auto* x = new Engine;  // never destroyed: programs exit with files open
        pthread_atfork(nullptr, nullptr, [] { engine().forked = true; });
        return x;
    }();
    return *e;
}

// A forked child must not use its parent's connections: it keeps them,
// never closed (closing would touch the parent's SQLite locks), and drops
// its copies of the parent's lock descriptors.
void forget_parent_state() {
    Engine& e = engine();
    if (!e.forked) return;
    e.forked = false;
    static auto* kept = new std::vector<std::shared_ptr<OpenFile>>;   // never destroyed
    for (auto& b : e.blocks)
        if (b) {
            b->locks.close();
            kept->push_back(std::move(b->file));
        }
    for (auto& [path, file] : e.files) kept->push_back(std::move(file));
    e.blocks.clear();
    e.files.clear();
}

// The fields of one call, resolved to native pointers.
struct Call {
    RecordManagerRequest& r;
    uint16_t base;        // operation without key-only and lock biases
    bool key_only;
    uint16_t lock;        // 0, 100, 200, 300 or 400
    uint8_t* data;
    uint8_t* key;
    unsigned char* position;
};

// Answers what writing the file's held-back inserts answered, when this was
// its last user.
int close_block(size_t index) {
    Engine& e = engine();
    std::unique_ptr<Block> b = std::move(e.blocks[index]);
    if (!b) return kOk;
    b->locks.close();
    std::shared_ptr<OpenFile> f = std::move(b->file);
    if (!f) return kOk;
    --f->users;
    if (b->accelerated) --f->accelerated_users;
    int status = kOk;
    if (f->users == 0) {
        status = f->store.commit_batch(true);
        e.files.erase(f->path);
    } else {
        f->store.relax_durability(f->users == f->accelerated_users);
    }
    return status;
}

void close_all() {
    Engine& e = engine();
    for (size_t i = 0; i < e.blocks.size(); ++i) (void)close_block(i);
    e.blocks.clear();
}

// The engine-side block of a position block, or nullptr when it holds none.
Block* find_block(const unsigned char* position, size_t* index_out = nullptr) {
    if (position == nullptr) return nullptr;
    BlockTag tag;
    std::memcpy(&tag, position, sizeof tag);
    if (std::memcmp(tag.magic, kMagic, sizeof kMagic) != 0) return nullptr;
    Engine& e = engine();
    if (tag.index >= e.blocks.size() || !e.blocks[tag.index]) return nullptr;
    Block* b = e.blocks[tag.index].get();
    if (b->generation != tag.generation) return nullptr;
    if (index_out) *index_out = tag.index;
    return b;
}

// The DOS path in the key buffer: up to the first NUL or blank.
std::string path_of(const Call& c) {
    std::string p;
    if (c.key == nullptr) return p;
    for (int i = 0; i < c.r.key_length && c.key[i] != 0 && c.key[i] != ' '; ++i) p += static_cast<char>(c.key[i]);
    return p;
}

void put_key(const Call& c, const FileShape& shape, int path, const void* data, size_t length) {
    if (c.key == nullptr) return;
    const detail::KeyPath& kp = shape.paths[static_cast<size_t>(path)];
    uint8_t raw[256];
    detail::raw_key(kp, static_cast<const uint8_t*>(data), length, raw);
    std::memcpy(c.key, raw, std::min<size_t>(kp.length, c.r.key_length));
}

// A record found by a get: its key into the key buffer (not for a step,
// which has no key path), its bytes into the data buffer as far as they fit.
int deliver(const Call& c, Block& b, int path, const Row& row) {
    if (path != detail::kPhysicalPath) put_key(c, b.file->store.shape(), path, row.data.data(), row.data.size());
    if (c.key_only) return kOk;
    const size_t size = row.data.size();
    const size_t room = c.data ? c.r.data_length : 0;
    const size_t n = std::min(size, room);
    if (n) std::memcpy(c.data, row.data.data(), n);
    c.r.data_length = static_cast<uint16_t>(n);
    return size > room ? kDataBufferTooShort : kOk;
}

// A record lock let go: at once, or when the file's group ends.
void let_go(Block& b, uint32_t address) {
    if (b.file && b.file->store.grouped()) {
        if (std::find(b.deferred.begin(), b.deferred.end(), address) == b.deferred.end())
            b.deferred.push_back(address);
        return;
    }
    b.locks.unlock(address);
}

// The group of file `f` ended: the locks its blocks let go meanwhile go now.
void release_deferred(const OpenFile* f) {
    for (auto& other : engine().blocks) {
        if (!other || other->file.get() != f) continue;
        Block& b = *other;
        std::vector<uint32_t> held = std::move(b.deferred);
        b.deferred.clear();
        for (uint32_t a : held)
            if (!b.holds(a)) b.locks.unlock(a);
    }
}

// Takes the lock a get asked for on the record it found.
bool take_lock(Block& b, uint16_t lock, uint32_t address) {
    if (!b.holds(address) && !b.locks.lock(address)) return false;
    if (lock == kSingleWaitLock || lock == kSingleNoWaitLock) {
        if (b.single_lock != 0 && b.single_lock != address &&
            std::find(b.multi_locks.begin(), b.multi_locks.end(), b.single_lock) == b.multi_locks.end())
            let_go(b, b.single_lock);
        b.single_lock = address;
    } else if (std::find(b.multi_locks.begin(), b.multi_locks.end(), address) == b.multi_locks.end()) {
        b.multi_locks.push_back(address);
    }
    return true;
}

void release_lock(Block& b, uint32_t address) {
    if (!b.holds(address)) return;
    if (b.single_lock == address) b.single_lock = 0;
    b.multi_locks.erase(std::remove(b.multi_locks.begin(), b.multi_locks.end(), address), b.multi_locks.end());
    if (std::find(b.deferred.begin(), b.deferred.end(), address) == b.deferred.end()) let_go(b, address);
}

void release_all_locks(Block& b) {
    if (b.single_lock) let_go(b, b.single_lock);
    for (uint32_t a : b.multi_locks) let_go(b, a);
    b.single_lock = 0;
    b.multi_locks.clear();
}

bool valid_path(const Block& b, int path) {
    return path >= 0 && path < static_cast<int>(b.file->store.shape().paths.size());
}

int do_open(const Call& c) {
    if (c.position == nullptr) return kFileNotOpen;
    if (find_block(c.position)) return kPositionBlockInUse;
    const std::string dos_path = path_of(c);
    if (dos_path.empty()) return kInvalidFileName;
    const std::string linux_path = dos::to_linux_path(dos_path);
    struct stat st {};
    if (::stat(linux_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kFileNotFound;
    char* real = realpath(linux_path.c_str(), nullptr);
    const std::string path = real ? real : linux_path;
    std::free(real);

    Engine& e = engine();
    auto b = std::make_unique<Block>();
    if (int s = b->locks.open(detail::lock_path_for(path)); s != kOk) return s;
    std::shared_ptr<OpenFile>& slot = e.files[path];
    if (!slot) {
        auto f = std::make_shared<OpenFile>();
        f->path = path;
        if (int s = f->store.open(path); s != kOk) {
            e.files.erase(path);
            return s;
        }
        slot = std::move(f);
    }
    b->file = slot;
    b->read_only = c.r.key_number == -2;
    b->accelerated = c.r.key_number == -1;
    ++b->file->users;
    if (b->accelerated) ++b->file->accelerated_users;
    b->file->store.relax_durability(b->file->users == b->file->accelerated_users);
    b->generation = e.next_generation++;

    size_t index = 0;
    while (index < e.blocks.size() && e.blocks[index]) ++index;
    if (index == e.blocks.size()) e.blocks.emplace_back();
    BlockTag tag;
    std::memcpy(tag.magic, kMagic, sizeof kMagic);
    tag.index = static_cast<uint32_t>(index);
    tag.generation = b->generation;
    std::memset(c.position, 0, kPositionBlockSize);
    std::memcpy(c.position, &tag, sizeof tag);
    e.blocks[index] = std::move(b);
    return kOk;
}

int do_create(const Call& c) {
    FileShape shape;
    if (int s = detail::parse_shape(c.data, c.data ? c.r.data_length : 0, shape); s != kOk) return s;
    const std::string dos_path = path_of(c);
    if (dos_path.empty()) return kInvalidFileName;
    const std::string path = dos::to_linux_path(dos_path);
    if (c.r.key_number == -1 && access(path.c_str(), F_OK) == 0) return kFileExists;
    detail::ExclusiveUse exclusive;
    if (int s = exclusive.take(detail::lock_path_for(path)); s != kOk) return s;
    const int s = FileStore::create(path, shape);
    if (s == kOk) detail::match_lock_file_to_data(path);
    return s;
}

int do_stat(const Call& c, Block& b) {
    const FileShape& shape = b.file->store.shape();
    const size_t need = sizeof(FileSpec) + shape.key_specs.size() * sizeof(KeySpec);
    if (c.data == nullptr || c.r.data_length < need) return kDataBufferTooShort;
    FileSpec fs = shape.spec;
    uint32_t records = 0;
    if (int s = b.file->store.count_records(records); s != kOk) return s;
    fs.record_count = records;
    std::memcpy(c.data, &fs, sizeof fs);
    size_t at = sizeof fs;
    size_t spec = 0;
    for (size_t p = 0; p < shape.paths.size(); ++p) {
        uint32_t keys = records;
        if (shape.paths[p].nullable)
            if (int s = b.file->store.count_keys(static_cast<int>(p), keys); s != kOk) return s;
        for (size_t i = 0; i < shape.paths[p].segments.size(); ++i, ++spec) {
            KeySpec ks = shape.key_specs[spec];
            ks.key_count = keys;
            std::memcpy(c.data + at, &ks, sizeof ks);
            at += sizeof ks;
        }
    }
    c.r.data_length = static_cast<uint16_t>(at);
    return kOk;
}

// Another position block of this process holds the record: a wait could
// only end when this same program lets go, so it is not waited for.
bool held_in_this_process(const Block& self, uint32_t address) {
    for (const auto& other : engine().blocks)
        if (other && other.get() != &self && other->file == self.file && other->holds(address)) return true;
    return false;
}

bool is_step(uint16_t base) {
    return base == kStepNext || base == kStepPrevious || base == kStepFirst || base == kStepLast;
}

// Which way a get or step goes on from the record it comes to.
bool goes_forward(uint16_t base) {
    switch (base) {
    case kGetNext: case kGetGreater: case kGetGreaterOrEqual: case kGetFirst: case kStepNext: case kStepFirst:
        return true;
    default:
        return false;
    }
}

// The positioning of a get: the record it comes to, as `row`. The steps go
// by the physical order, whatever key path the position came from.
int position_get(const Call& c, Block& b, int path, const Row*& row) {
    FileStore& store = b.file->store;
    int s;
    if (c.base == kGetNext || c.base == kGetPrevious || c.base == kStepNext || c.base == kStepPrevious) {
        if (b.cursor.path() != path && b.cursor.path() != -1) {
            // Another path: carry the current record over to it.
            const uint32_t at = b.cursor.current_address();
            if (at == 0) return kDifferentKeyNumber;
            s = b.cursor.direct(store, path, at, row);
            if (s != kOk) return s;
        }
        s = b.cursor.step(store, goes_forward(c.base), row);
    } else if (c.base == kStepFirst || c.base == kStepLast) {
        s = b.cursor.seek(store, path, c.base == kStepFirst ? Seek::kFirst : Seek::kLast, std::string(), row);
    } else if (c.base == kGetDirect) {
        if (c.data == nullptr || c.r.data_length < 4) return kDataBufferTooShort;
        uint32_t address;
        std::memcpy(&address, c.data, 4);
        if (address == 0) return kInvalidRecordAddress;
        s = b.cursor.direct(store, path, address, row);
    } else {
        static const Seek kSeeks[] = {Seek::kEqual, Seek::kEqual /*next*/, Seek::kEqual /*previous*/,
                                      Seek::kGreater, Seek::kGreaterOrEqual, Seek::kLess,
                                      Seek::kLessOrEqual, Seek::kFirst, Seek::kLast};
        const Seek how = kSeeks[c.base - kGetEqual];
        std::string key;
        if (how != Seek::kFirst && how != Seek::kLast) {
            uint8_t zeros[256] = {};
            store.caller_key(path, c.key ? c.key : zeros, key);
        }
        s = b.cursor.seek(store, path, how, key, row);
    }
    return s;
}

// A placeholder that no position block holds locked any more: its station
// ended before it wrote or unlocked it. It is removed here.
bool remove_if_dead_placeholder(Block& b, const Row& row) {
    if (!row.placeholder || b.read_only || b.holds(row.address)) return false;
    const uint32_t address = row.address;
    if (!b.locks.lock(address)) return false;   // its station still holds it
    const int s = b.file->store.erase(address);
    let_go(b, address);
    return s == kOk;
}

// position_get, passing over (and removing) dead placeholders: the get
// answers as if they had never been there.
int position_live(const Call& c, Block& b, int path, const Row*& row) {
    int s = position_get(c, b, path, row);
    while (s == kOk && remove_if_dead_placeholder(b, *row)) {
        b.cursor.leave_record();   // the position stays in the gap it left
        switch (c.base) {
        case kGetEqual: return kKeyNotFound;
        case kGetDirect: return kInvalidRecordAddress;
        default:
            s = b.cursor.step(b.file->store, goes_forward(c.base), row);
            break;
        }
    }
    return s;
}

// The steps, and a get direct with key number -1, go by no key path.
int do_get(const Call& c, Block& b) {
    const bool physical = is_step(c.base) || (c.base == kGetDirect && c.r.key_number == -1);
    const int path = physical ? detail::kPhysicalPath : c.r.key_number;
    if (!physical && !valid_path(b, path)) return kInvalidKeyNumber;
    const Cursor saved = c.lock ? b.cursor : Cursor{};
    const Row* row = nullptr;
    int s = position_live(c, b, path, row);
    if (s != kOk) return s;
    if (c.lock && !take_lock(b, c.lock, row->address)) {
        const bool waits = c.lock == kSingleWaitLock || c.lock == kMultiWaitLock;
        const int64_t until = monotonic_ms() + kLockWaitMs;
        for (;;) {
            const uint32_t address = row->address;
            b.cursor = saved;   // `row` lay in the cursor's window: not used after this
            if (!waits || held_in_this_process(b, address) || monotonic_ms() >= until) return kRecordLocked;
            sleep_ms(kLockPollMs);
            // The holder may have changed or deleted the record meanwhile.
            if ((s = position_live(c, b, path, row)) != kOk) return s;
            if (take_lock(b, c.lock, row->address)) break;
        }
    }
    return deliver(c, b, path, *row);
}

// Checks of a record an insert or update sends.
int check_record(const Call& c, const Block& b) {
    if (b.read_only) return kAccessDenied;
    const FileShape& shape = b.file->store.shape();
    if (c.data == nullptr || c.r.data_length < shape.min_record) return kDataBufferTooShort;
    if (!shape.variable_length() && c.r.data_length > shape.spec.record_length) return kDataBufferTooShort;
    return kOk;
}

// After a write: the position on the record, its key in the key buffer.
void place_on(const Call& c, Block& b, int path, uint32_t address) {
    FileStore& store = b.file->store;
    // A record held back was keyed as it came in.
    const std::string* held = address == 0 ? store.held_back_key() : nullptr;
    std::string key;
    if (held != nullptr)
        b.cursor.place(path, *held, address);
    else if (store.record_key(path, c.data, c.r.data_length, key))
        b.cursor.place(path, key, address);
    else
        b.cursor.clear();
    put_key(c, store.shape(), path, c.data, c.r.data_length);
}

int do_write_by_key(const Call& c, Block& b) {
    if (int s = check_record(c, b); s != kOk) return s;
    uint32_t taken = 0;
    auto may_update = [&](uint32_t address) {
        if (b.holds(address)) return true;
        if (!b.locks.lock(address)) return false;
        taken = address;
        return true;
    };
    uint32_t address = 0;
    bool inserted = false;
    const int s = b.file->store.write_by_key0(c.data, c.r.data_length, may_update, address, inserted);
    if (taken != 0) let_go(b, taken);
    if (s != kOk) return s;
    place_on(c, b, 0, address);
    return kOk;
}

int do_insert(const Call& c, Block& b, bool placeholder) {
    if (int s = check_record(c, b); s != kOk) return s;
    uint32_t address = 0;
    // A placeholder is locked as it is made: unlocked, it would look like
    // one whose station is gone.
    auto lock = [&](uint32_t a) { return take_lock(b, kSingleNoWaitLock, a); };
    const int s = placeholder ? b.file->store.insert_placeholder(c.data, c.r.data_length, lock, address)
                              : b.file->store.insert(c.data, c.r.data_length, address);
    if (s != kOk) {
        if (placeholder && address != 0) release_lock(b, address);   // rolled back
        return s;
    }
    place_on(c, b, valid_path(b, c.r.key_number) ? c.r.key_number : 0, address);
    return kOk;
}

// Update and delete act on the current record, and only while no other
// position block holds it locked.
template <typename Write>
int change_current(Block& b, Write write) {
    const uint32_t address = b.cursor.current_address();
    if (address == 0) return kInvalidPositioning;
    const bool own = b.holds(address);
    if (!own && !b.locks.lock(address)) return kRecordLocked;
    int s = write(address);
    if (!own) let_go(b, address);
    return s;
}

int do_update(const Call& c, Block& b) {
    if (int s = check_record(c, b); s != kOk) return s;
    return change_current(b, [&](uint32_t address) {
        int s = b.file->store.update(address, c.data, c.r.data_length);
        if (s == kOk) {
            const int path = b.cursor.path() >= 0 ? b.cursor.path() : 0;
            place_on(c, b, path, address);
        }
        return s;
    });
}

int do_delete(Block& b) {
    if (b.read_only) return kAccessDenied;
    return change_current(b, [&](uint32_t address) {
        int s = b.file->store.erase(address);
        if (s == kOk) {
            release_lock(b, address);
            b.cursor.leave_record();
        }
        return s;
    });
}

int do_unlock(const Call& c, Block& b) {
    if (c.r.key_number == -1) {
        if (c.data == nullptr || c.r.data_length < 4) return kDataBufferTooShort;
        uint32_t address;
        std::memcpy(&address, c.data, 4);
        release_lock(b, address);
    } else {
        release_all_locks(b);
    }
    return kOk;
}

int do_group(const Call& c, Block& b) {
    FileStore& store = b.file->store;
    switch (c.base) {
    case kBeginGroup:
        return b.read_only ? static_cast<int>(kAccessDenied) : store.begin_group();
    case kEndGroup: {
        std::string owner;
        GroupMark mark{};
        const bool marked = c.data != nullptr && c.r.data_length == sizeof mark;
        if (marked) {
            std::memcpy(&mark, c.data, sizeof mark);
            owner.assign(mark.owner, sizeof mark.owner);
        }
        const int s = store.end_group(marked ? &owner : nullptr, mark.value);
        release_deferred(b.file.get());
        return s;
    }
    case kAbortGroup:
        store.abort_group();
        release_deferred(b.file.get());
        return kOk;
    default: {   // kReadGroupMark
        GroupMark mark{};
        if (c.data == nullptr || c.r.data_length < sizeof mark) return kDataBufferTooShort;
        std::memcpy(&mark, c.data, sizeof mark);
        uint64_t value = 0;
        const int s = store.read_mark(std::string(mark.owner, sizeof mark.owner), value);
        mark.value = value;
        std::memcpy(c.data, &mark, sizeof mark);
        c.r.data_length = sizeof mark;
        return s;
    }
    }
}

int do_set_filter(const Call& c, Block& b) {
    if (c.r.data_length == 0) {
        b.cursor.set_filter(nullptr);
        return kOk;
    }
    if (c.data == nullptr || c.r.data_length != sizeof(StepFilter)) return kDataBufferTooShort;
    StepFilter filter;
    std::memcpy(&filter, c.data, sizeof filter);
    b.cursor.set_filter(filter.accept ? &filter : nullptr);
    return kOk;
}

// Before anything but an insert: the inserts the file holds back are
// written, and a position on one of them learns its record's address.
int settle(Block& b) {
    FileStore& store = b.file->store;
    if (store.holds_back())
        if (int s = store.flush_held_back(); s != kOk) return s;
    if (b.cursor.unplaced()) {
        uint32_t address = 0;
        if (int s = store.address_of(b.cursor.path(), b.cursor.position().key, address); s != kOk) return s;
        if (address != 0) b.cursor.place(b.cursor.path(), b.cursor.position().key, address);
        else b.cursor.leave_record();
    }
    return kOk;
}

int do_position(const Call& c, Block& b) {
    const uint32_t address = b.cursor.current_address();
    if (address == 0) return kInvalidPositioning;
    if (c.data == nullptr || c.r.data_length < 4) return kDataBufferTooShort;
    std::memcpy(c.data, &address, 4);
    c.r.data_length = 4;
    return kOk;
}

int do_version(const Call& c) {
    if (c.data == nullptr || c.r.data_length < 5) return kDataBufferTooShort;
    std::memcpy(c.data, &kVersionMajor, 2);
    std::memcpy(c.data + 2, &kVersionMinor, 2);
    c.data[4] = 'N';
    c.r.data_length = 5;
    return kOk;
}

int perform(Call& c) {
    switch (c.base) {
    case kOpen: return do_open(c);
    case kCreate: return do_create(c);
    case kVersion: return do_version(c);
    case kReset: close_all(); return kOk;
    case kStop:
        close_all();
        engine().stopped = true;
        return kOk;
    default: break;
    }
    size_t index = 0;
    Block* b = find_block(c.position, &index);
    if (b == nullptr) return kFileNotOpen;
    const bool is_get = (c.base >= kGetEqual && c.base <= kGetLast) || c.base == kGetDirect || is_step(c.base);
    if ((c.key_only || c.lock) && !is_get) return kInvalidOperation;
    if (c.key_only && is_step(c.base)) return kInvalidOperation;
    if (c.base == kClose) {
        const int s = close_block(index);
        std::memset(c.position, 0, sizeof(BlockTag));
        return s;
    }
    if (c.base != kInsert)
        if (int s = settle(*b); s != kOk) return s;
    if (is_get) return do_get(c, *b);
    switch (c.base) {
    case kInsert: return do_insert(c, *b, false);
    case kInsertPlaceholder: return do_insert(c, *b, true);
    case kWriteByKey: return do_write_by_key(c, *b);
    case kUpdate: return do_update(c, *b);
    case kDelete: return do_delete(*b);
    case kStat: return do_stat(c, *b);
    case kGetPosition: return do_position(c, *b);
    case kUnlock: return do_unlock(c, *b);
    case kSetStepFilter: return do_set_filter(c, *b);
    case kBeginGroup: case kEndGroup: case kAbortGroup: case kReadGroupMark: return do_group(c, *b);
    default: return kInvalidOperation;
    }
}

int g_calls_open = 0;   // an operation is under way (a lock's wait sleeps inside one)

RecordManagerRequest* request_of(void* block) {
    auto* ext = static_cast<RecordManagerClientExtension*>(block);
    if (std::memcmp(ext->signature, "PMSW", 4) != 0) return static_cast<RecordManagerRequest*>(block);
    auto* client = static_cast<RecordManagerClientRecord*>(dos::near_pointer(ext->client_record));
    if (client == nullptr) return nullptr;
    return static_cast<RecordManagerRequest*>(dos::near_pointer(client->request));
}

}  // namespace

InterruptVector interrupt_vector() {
    if (!engine().present) return InterruptVector{0, 0};
    return InterruptVector{kInterruptSegment, kRecordManagerVectorOffset};
}

void set_handler_present(bool present) { engine().present = present; }

void raise_interrupt(void* block) {
    if (block == nullptr) return;
    RecordManagerRequest* r = request_of(block);
    if (r == nullptr) return;
    void* status_word = dos::near_pointer(r->status);
    int16_t status;
    if (r->interface_id != kRecordManagerInterfaceId) {
        status = kInvalidOperation;
    } else if (!engine().present || engine().stopped) {
        status = kRecordManagerInactive;
    } else {
        forget_parent_state();
        uint16_t op = r->operation;
        uint16_t lock = 0;
        if (op >= kSingleWaitLock) {
            lock = static_cast<uint16_t>(op / 100 * 100);
            op = static_cast<uint16_t>(op % 100);
        }
        const bool key_only = op >= kKeyOnly;
        if (key_only) op = static_cast<uint16_t>(op - kKeyOnly);
        Call c{*r,
               op,
               key_only,
               lock,
               static_cast<uint8_t*>(dos::near_pointer(r->data_buffer)),
               static_cast<uint8_t*>(dos::near_pointer(r->key_buffer)),
               static_cast<unsigned char*>(dos::near_pointer(r->position_block))};
        ++g_calls_open;
        status = lock > kMultiNoWaitLock ? static_cast<int16_t>(kInvalidOperation)
                                         : static_cast<int16_t>(perform(c));
        --g_calls_open;
    }
    if (status_word) std::memcpy(status_word, &status, sizeof status);
}

bool engine_stopped() { return engine().stopped; }

bool engine_in_call() { return g_calls_open > 0; }

void reload_engine() { engine().stopped = false; }

int open_file_count() {
    int n = 0;
    for (const auto& b : engine().blocks) n += b != nullptr;
    return n;
}

void release_read_snapshots() { detail::FileStore::release_read_snapshots(); }

}  // namespace recman
