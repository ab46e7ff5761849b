// The two slot files of a step's kept state: written whole under a new
// random stamp, read back only whole and only under the stamp the restart
// record carries.
#include "tasks/steps/kept_state.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

#include "lib/dos/path_building.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "tasks/run_progress.h"

namespace {

#pragma pack(push, 1)
// Packed, because these bytes go to disk as they stand: 8 + 2 + 8 + 4 + 8 = 30, and the body
// starts at byte 30.
struct KeptHead {
    char mark[8];
    uint16_t version;
    uint64_t stamp;          // as in the restart record that names this state
    uint32_t body_length;
    uint64_t body_check;     // FNV-1a of the body
};
#pragma pack(pop)
static_assert(sizeof(KeptHead) == 30);
static_assert(offsetof(KeptHead, stamp) == 10);
static_assert(offsetof(KeptHead, body_length) == 18);
static_assert(offsetof(KeptHead, body_check) == 22);

constexpr uint16_t kVersion = 1;
// Limits what read_slot allocates on the word of a head whose body has not been checked yet.
constexpr uint32_t kLargestBody = 64u << 20;

// Passing an earlier result as `h` continues the hash over a further piece, as name_kept_slots
// does.
uint64_t fnv(const unsigned char* bytes, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}


// May leave `body` filled although it returns false; read_kept_state clears it when neither slot
// fits.
bool read_slot(const std::string& path, const KeptMark& mark, uint64_t stamp, std::vector<unsigned char>* body) {
    int error = 0;
    const int fd = dos::open_existing_block_file(path, &error);
    if (fd < 0) return false;
    KeptHead head{};
    // The head is tested in full before its length is used to size the body.
    bool ok = dos::read_block(fd, 0, &head, sizeof head) == static_cast<long>(sizeof head) &&
              std::memcmp(head.mark, mark, sizeof head.mark) == 0 && head.version == kVersion &&
              head.stamp == stamp && head.body_length <= kLargestBody;
    if (ok) {
        body->assign(head.body_length, 0);
        ok = dos::read_block(fd, sizeof head, body->data(), body->size()) == static_cast<long>(body->size()) &&
             fnv(body->data(), body->size()) == head.body_check;
    }
    dos::close_block_file(fd);
    return ok;
}

// Written in place over what the file held: the head tells the body's
// length, so bytes left past it are never read; the file is cut only when
// the new state is shorter, to keep it tidy.
bool write_slot(KeptFiles& files, int slot, const std::string& path, const std::string& like, const KeptMark& mark,
                uint64_t stamp, const std::vector<unsigned char>& body) {
    // A reference, so that the opened handle stays in `files` for the next keep and the reset
    // after a failure reaches it too.
    int& fd = files.fds[slot];
    if (fd < 0) {
        std::string reason;
        fd = dos::open_block_file_like(path, like, &reason);
        if (fd < 0) return false;
        files.lengths[slot] = dos::block_file_length(fd);
    }
    KeptHead head{};
    std::memcpy(head.mark, mark, sizeof head.mark);
    head.version = kVersion;
    head.stamp = stamp;
    head.body_length = static_cast<uint32_t>(body.size());
    head.body_check = fnv(body.data(), body.size());
    std::vector<unsigned char>& bytes = files.buffer;
    bytes.resize(sizeof head + body.size());
    std::memcpy(bytes.data(), &head, sizeof head);
    if (!body.empty()) std::memcpy(bytes.data() + sizeof head, body.data(), body.size());
    const long length = static_cast<long>(bytes.size());
    bool ok = dos::write_block(fd, 0, bytes.data(), bytes.size(), false) == length;
    // With 130 bytes in the file and a new total of 100, the write covers the first 100 and the
    // file is cut there. A total of 200 has already lengthened it, so only the length is noted. A
    // negative length means it is not known, and the file is cut to be sure.
    if (ok && files.lengths[slot] != length) {
        if (files.lengths[slot] < 0 || files.lengths[slot] > length) ok = dos::truncate_block_file(fd, length);
        if (ok) files.lengths[slot] = length;
    }
    if (!ok) {
        // opened afresh next time, its length read again
        dos::close_block_file(fd);
        fd = -1;
    }
    return ok;
}

}  // namespace

// Zero is kept back because read_kept_state takes it for a restart record that names no state.
uint64_t new_stamp() {
    static std::mt19937_64 source{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
    uint64_t stamp = 0;
    while (stamp == 0) stamp = source();
    return stamp;
}

KeptFiles::~KeptFiles() { close_all(); }

// Each handle goes back to -1, so a second call does nothing and write_slot opens the file again
// when needed.
void KeptFiles::close_all() {
    for (int& fd : fds) {
        if (fd >= 0) dos::close_block_file(fd);
        fd = -1;
    }
}

// A failure sticks: every later read of one byte or more fails too and get() returns a zero value,
// so a caller can take all its fields and test once at the end. The subtraction cannot wrap, since
// `at` moves only past bytes known to be there.
void StateReader::raw(void* p, size_t n) {
    if (n == 0) return;   // an empty block may have no storage at all
    if (!ok || bytes.size() - at < n) {
        ok = false;
        return;
    }
    std::memcpy(p, bytes.data() + at, n);
    at += n;
}

// When the bytes run out before a zero byte, get() yields one and the loop ends; the part read so
// far is returned with `ok` false.
std::string StateReader::text() {
    std::string t;
    while (ok) {
        const char c = get<char>();
        if (c == '\0') break;
        t += c;
    }
    return t;
}

// Named for the task file and the list, beside the task file.
void name_kept_slots(KeptSlots& kept, const StepCall& call) {
    kept = KeptSlots();
    if (call.context->restart == nullptr || call.context->restart_key == nullptr) return;
    const RunSettings& rs = run_settings();
    const char* task_file = call.context->side == ListSide::kCompanies ? "CP7.DAT" : "P7.DAT";
    kept.like = join_path(rs.definitions_dir, task_file);
    const char* key = call.context->restart_key;
    // Task file name and list key are hashed together, so the name depends on both. The low 28
    // bits make seven hex digits, which with the R fill the eight characters of a DOS name.
    uint64_t h = fnv(reinterpret_cast<const unsigned char*>(task_file), std::strlen(task_file));
    h = fnv(reinterpret_cast<const unsigned char*>(key), std::strlen(key), h);
    for (int slot = 0; slot < 2; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "R%07X.RS%d", static_cast<unsigned>(h & 0xFFFFFFF), slot + 1);
        kept.paths[slot] = join_path(rs.definitions_dir, name);
    }
}

// When no slot fits, kept.slot stays as it was; after name_kept_slots that is 1, so the first
// state goes to slot 0.
bool read_kept_state(KeptSlots& kept, const KeptMark& mark, const TaskRestart& restart,
                     std::vector<unsigned char>* body) {
    const uint64_t stamp = stored_output_stamp(restart);
    for (int slot = 0; slot < 2 && stamp != 0; ++slot) {
        if (kept.paths[slot].empty() || !read_slot(kept.paths[slot], mark, stamp, body)) continue;
        kept.slot = slot;
        return true;
    }
    body->clear();
    return false;
}

// The stamp is stored only after the slot is written, and the slots then alternate: 0, 1, 0. A
// failed write changes neither kept.slot nor the stamp, so the next try uses the same slot and the
// named one stays untouched.
bool keep_state_in_slot(KeptSlots& kept, const KeptMark& mark, TaskRestart& restart,
                        const std::vector<unsigned char>& body) {
    if (kept.paths[0].empty()) return true;
    const int slot = 1 - kept.slot;
    const uint64_t stamp = new_stamp();
    if (!kept.files) kept.files = std::make_shared<KeptFiles>();
    if (!write_slot(*kept.files, slot, kept.paths[slot], kept.like, mark, stamp, body)) return false;
    kept.slot = slot;
    store_output_stamp(restart, stamp);
    return true;
}

// The handles are closed before the files are removed; copies of the slots share them and see them
// closed as well.
void forget_kept_slots(const KeptSlots& kept) {
    if (kept.files) kept.files->close_all();
    for (const std::string& path : kept.paths)
        if (!path.empty()) dos::remove_file(path);
}
