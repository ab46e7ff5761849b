// The record-manager engine beside plain SQLite doing the same work: a file
// of 100,000 contact-sized records with three key paths, built by inserts,
// walked along each path both ways, read by 100,000 random get-equals and
// changed by 2,000 single-record updates, each its own commit. The peer
// uses prepared statements, one index per key and the same durability (WAL,
// synchronous=NORMAL). At the end: wall and CPU time of each side, min and
// median of its samples, the ratio of the medians, and this process's peak
// memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/files/record_manager.h"
#include "platform/recman/recman.h"

namespace {

// Runs the same inserts, walks, look-ups and updates through the record manager and through
// SQLite, then prints both sides in one table. data() makes the records once and both builders
// load them; engine_open() and peer_db() build and open their files on first use, steered by the
// g_ flags that the insert benchmarks and engine_reset() also change. timed() files its samples in
// the timings() map under "work/side" names, and main() pairs "/engine" with "/sqlite" by those
// names after the runs. The insert benchmarks are registered first, so the engine file they leave
// serves the later readers. The temporary directory goes last, after an engine reset.
constexpr int kRecords = 100000;
constexpr uint16_t kRecordLength = 600;

// Contact-like layout: id (key 0), name + id (key 1), company (key 2, duplicates).
constexpr int kIdAt = 2, kIdLength = 10;
// Only the first 8 bytes of the name get letters, the rest stay blank. Equal names are still
// possible, which is why the id is joined on to make key 1 unique.
constexpr int kNameAt = 12, kNameLength = 30;
// The value is drawn from 2,000 companies, so 100,000 records give about 50 duplicates for each.
constexpr int kCompanyAt = 42, kCompanyLength = 10;
constexpr int kUpdates = 2000;
// The keys end at byte 51 (company, 42 + 10 - 1), so a change here leaves the key values as they
// were. It must stay outside the three ranges above, or the update runs would also measure index
// changes, and on the SQLite side k0 to k2 would no longer match the data.
constexpr int kChangedAt = 55;   // a byte of no key
constexpr int kSamples = 5;

struct Data {
    std::string dir;
    std::vector<std::string> records;
    std::vector<int> lookups;   // record indexes in random order
};

// Built by the first caller and kept for the life of the process; the object is never deleted, so
// references to its records stay good. The vectors must not change after that, because the SQLite
// side binds pointers straight into them.
Data& data() {
    static Data* d = [] {
        auto* x = new Data;
        x->dir = (std::filesystem::temp_directory_path() / ("recman-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(x->dir);
        std::mt19937 rng(42);
        std::vector<int> ids(kRecords);
        for (int i = 0; i < kRecords; ++i) ids[static_cast<size_t>(i)] = i;
        // Each id from 0 to 99,999 occurs once, in shuffled order: key 0 never meets a duplicate,
        // and the inserts arrive in no key order.
        std::shuffle(ids.begin(), ids.end(), rng);
        for (int i = 0; i < kRecords; ++i) {
            std::string r(kRecordLength, ' ');
            // The record starts with its own length, low byte first: 600 is 0x0258, so the bytes
            // are 0x58 and 0x02.
            r[0] = static_cast<char>(kRecordLength & 0xFF);
            r[1] = static_cast<char>(kRecordLength >> 8);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%010d", ids[static_cast<size_t>(i)]);
            r.replace(kIdAt, kIdLength, buf);
            std::string name;
            for (int c = 0; c < 8; ++c) name += static_cast<char>('A' + rng() % 26);
            // Replaces as many bytes as it puts in, so the record keeps its 600 bytes and the
            // later offsets hold.
            r.replace(kNameAt, name.size(), name);
            std::snprintf(buf, sizeof buf, "C%09u", static_cast<unsigned>(rng() % 2000));
            r.replace(kCompanyAt, kCompanyLength, buf);
            // Starts behind kChangedAt, so bytes 52 to 59 are still blank when the first update
            // comes.
            for (int c = 60; c < kRecordLength; ++c) r[static_cast<size_t>(c)] = static_cast<char>('a' + c % 26);
            x->records.push_back(std::move(r));
        }
        x->lookups.resize(kRecords);
        // Drawn with replacement: some records are looked up several times and some not at all.
        // The numbers index `records`; they are not ids.
        for (int i = 0; i < kRecords; ++i) x->lookups[static_cast<size_t>(i)] = static_cast<int>(rng() % kRecords);
        return x;
    }();
    return *d;
}

// The wall and CPU seconds of each run of one piece of work.
struct Samples {
    std::vector<double> wall, cpu;
};

// A map keeps its elements in place, so the reference timed() holds stays valid when other names
// are added. Its name order is also the order of the final table.
std::map<std::string, Samples>& timings() {
    static std::map<std::string, Samples> t;
    return t;
}

// Counts user and system time of all threads of the process, so it can exceed the wall time.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Needs at least one sample, as does median_of().
double min_of(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
// Sorts its own copy, so the samples keep their run order. Five samples give the third smallest;
// an even number gives the mean of the middle two.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs `body` once per iteration and keeps the seconds of every run.
template <typename Body>
void timed(benchmark::State& state, const std::string& name, Body body) {
    Samples& s = timings()[name];
    for (auto _ : state) {
        // The CPU clock is read outside the wall clock's span, so the wall time holds the body
        // alone. What a benchmark does before calling timed(), such as opening or building a file,
        // is not in the samples.
        const double cpu0 = cpu_seconds();
        auto t0 = std::chrono::steady_clock::now();
        body(state);
        s.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        s.cpu.push_back(cpu_seconds() - cpu0);
    }
}

// ---- the engine, through the single call the file layer makes ----

struct Engine {
    // The engine's state for one open file. The same block has to go into each call on that file,
    // since the next, previous and update calls name no record and rely on it.
    unsigned char position[kPositionBlockSize] = {};
    unsigned char key[256] = {};
    // `length` goes in by address and may come back changed, so callers set it again before each
    // call.
    int16_t call(uint16_t op, void* buf, uint16_t& length, int key_number) {
        return call_record_manager(op, position, buf, &length, key, static_cast<int16_t>(key_number));
    }
};

// Lays out the create buffer: one FileSpec, then four KeySpec entries for three keys, because key
// 1 takes two entries. key_count counts keys, not entries.
std::vector<uint8_t> engine_spec() {
    std::vector<uint8_t> out(sizeof(recman::FileSpec));
    recman::FileSpec fs{};
    fs.record_length = kRecordLength;
    fs.page_size = 4096;
    fs.key_count = 3;
    std::memcpy(out.data(), &fs, sizeof fs);
    auto add = [&](uint16_t position, uint16_t length, uint16_t flags) {
        recman::KeySpec ks{};
        ks.position = position;
        ks.length = length;
        ks.flags = flags;
        const auto* b = reinterpret_cast<const uint8_t*>(&ks);
        out.insert(out.end(), b, b + sizeof ks);
    };
    // Key positions count from 1 and the constants from 0, hence the + 1: the id at offset 2
    // becomes position 3.
    add(kIdAt + 1, kIdLength, 0);
    // The segmented flag joins this entry to the next one, so name (30) and id (10) form one
    // 40-byte key. The id entry must follow directly.
    add(kNameAt + 1, kNameLength, recman::kKeySegmented);
    add(kIdAt + 1, kIdLength, 0);
    add(kCompanyAt + 1, kCompanyLength, recman::kKeyDuplicates);
    return out;
}

std::string engine_path() { return data().dir + "/ENGINE.DAT"; }

// Tells whether the static Engine in engine_open() holds the file open. engine_reset() clears it,
// as that block is then of no more use.
bool g_engine_open = false;

// Serves as the close for whatever is open, so it needs no particular position block and a
// throwaway one will do. A later engine_open() starts again with a fresh block.
void engine_reset() {
    Engine any;
    uint16_t zero = 0;
    any.call(recman::kReset, nullptr, zero, 0);
    g_engine_open = false;
}

// The key buffer carries the file path for create and open. Any status but zero ends the process,
// so a sample can't come from a partly built file. The closing reset is part of the timed insert
// work.
void engine_build() {
    Engine e;
    std::vector<uint8_t> spec = engine_spec();
    std::snprintf(reinterpret_cast<char*>(e.key), sizeof e.key, "%s", engine_path().c_str());
    uint16_t length = static_cast<uint16_t>(spec.size());
    if (e.call(recman::kCreate, spec.data(), length, 0) != 0) std::abort();
    length = 0;
    if (e.call(recman::kOpen, nullptr, length, 0) != 0) std::abort();
    for (const std::string& r : data().records) {
        length = kRecordLength;
        if (e.call(recman::kInsert, const_cast<char*>(r.data()), length, 0) != 0) std::abort();
    }
    engine_reset();
}

bool g_engine_built = false;

// Hands out the one shared Engine. A build ends with a reset, which clears g_engine_open, so the
// second test opens the file just built. Callers share the position and key buffers and must set
// their own starting point.
Engine& engine_open() {
    static Engine e;
    if (!g_engine_built) {
        engine_build();
        g_engine_built = true;
    }
    if (!g_engine_open) {
        e = Engine{};
        g_engine_open = true;
        std::snprintf(reinterpret_cast<char*>(e.key), sizeof e.key, "%s", engine_path().c_str());
        uint16_t length = 0;
        if (e.call(recman::kOpen, nullptr, length, 0) != 0) std::abort();
    }
    return e;
}

// ---- plain SQLite ----

const char* kPeerSchema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
    "CREATE TABLE r(addr INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL, k0 BLOB, k1 BLOB, k2 BLOB);"
    "CREATE UNIQUE INDEX i0 ON r(k0); CREATE UNIQUE INDEX i1 ON r(k1); CREATE INDEX i2 ON r(k2, addr);";

std::string peer_path() { return data().dir + "/peer.db"; }

sqlite3* peer_open() {
    sqlite3* db = nullptr;
    if (sqlite3_open(peer_path().c_str(), &db) != SQLITE_OK) std::abort();
    // SQLite keeps this setting per connection, not in the file, so each open repeats it. The WAL
    // mode from the schema stays with the database file.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

// Deletes the file and loads it anew, so no connection may be open on it; peer_db() closes its own
// first. There is no BEGIN, so each insert commits by itself, as on the engine side.
void peer_build() {
    std::filesystem::remove(peer_path());
    sqlite3* db = peer_open();
    if (sqlite3_exec(db, kPeerSchema, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO r(data, k0, k1, k2) VALUES(?1, ?2, ?3, ?4)", -1, &st, nullptr);
    std::string k1;
    for (const std::string& r : data().records) {
        // The same 40 bytes as the engine's key 1: name, then id.
        k1.assign(r, kNameAt, kNameLength);
        k1.append(r, kIdAt, kIdLength);
        sqlite3_bind_blob(st, 1, r.data(), kRecordLength, SQLITE_STATIC);
        sqlite3_bind_blob(st, 2, r.data() + kIdAt, kIdLength, SQLITE_STATIC);
        // SQLITE_STATIC makes SQLite read the caller's memory at the step, so k1 must stay
        // unchanged until then. The next round refills and rebinds it before stepping again.
        sqlite3_bind_blob(st, 3, k1.data(), static_cast<int>(k1.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 4, r.data() + kCompanyAt, kCompanyLength, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

bool g_peer_built = false;

// Keeps one connection for the reading and update benchmarks. They must finalize their statements,
// because sqlite3_close() refuses a connection that still has some, and the rebuild would then
// replace a file in use.
sqlite3* peer_db() {
    static sqlite3* db = nullptr;
    if (!g_peer_built) {
        if (db) sqlite3_close(db);
        db = nullptr;
        peer_build();
        g_peer_built = true;
    }
    if (!db) db = peer_open();
    return db;
}

// ---- benchmarks ----

void BM_Insert_Engine(benchmark::State& state) {
    timed(state, "insert/engine", [](benchmark::State&) {
        // Lets go of the file of the round before, so that the create does not meet it open.
        engine_reset();
        engine_build();
    });
    // The file of the last round is kept for the walks and look-ups, which then need no further
    // build.
    g_engine_built = true;
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Insert_Sqlite(benchmark::State& state) {
    timed(state, "insert/sqlite", [](benchmark::State&) { peer_build(); });
    g_peer_built = false;  // its connection must reopen the new file
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Plain stepping, or the file layer's way: get direct at the saved position,
// then next or previous, then get position.
void BM_Walk_Engine(benchmark::State& state) {
    const int path = static_cast<int>(state.range(0));
    const bool forward = state.range(1) != 0;
    const bool layer = state.range(2) != 0;
    Engine& e = engine_open();
    std::string buf(kRecordLength, '\0');
    char name[64];
    // The name decides the pairing in main(): "walk1fwd-layer/engine" loses "-layer" and is set
    // beside "walk1fwd/sqlite".
    std::snprintf(name, sizeof name, "walk%d%s%s/engine", path, forward ? "fwd" : "bwd", layer ? "-layer" : "");
    timed(state, name, [&](benchmark::State&) {
        uint16_t length = kRecordLength;
        int16_t st = e.call(forward ? recman::kGetFirst : recman::kGetLast, buf.data(), length, path);
        int n = 0;
        while (st == 0) {
            ++n;
            if (layer) {
                uint32_t at = 0;
                length = 4;
                e.call(recman::kGetPosition, &at, length, path);
                // Get direct takes the 4-byte position from the start of the data buffer and then
                // puts the record over it, so the position is copied in just before the call.
                std::memcpy(buf.data(), &at, 4);
                length = kRecordLength;
                if (e.call(recman::kGetDirect, buf.data(), length, path) != 0) std::abort();
            }
            length = kRecordLength;
            st = e.call(forward ? recman::kGetNext : recman::kGetPrevious, buf.data(), length, path);
        }
        // The loop stops at any non-zero status, an error as well as the end of the file. The
        // count tells them apart: each path must yield all 100,000 records.
        if (n != kRecords) std::abort();
        benchmark::DoNotOptimize(buf.data());
    });
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Walk_Sqlite(benchmark::State& state) {
    const int path = static_cast<int>(state.range(0));
    const bool forward = state.range(1) != 0;
    sqlite3* db = peer_db();
    const std::string k = "k" + std::to_string(path);
    const std::string dir = forward ? "" : " DESC";
    sqlite3_stmt* st = nullptr;
    // addr settles the order among equal companies and turns round together with the key, so index
    // i2 on (k2, addr) can serve both directions without a sort.
    sqlite3_prepare_v2(db, ("SELECT addr, data, " + k + " FROM r ORDER BY " + k + dir + ", addr" + dir).c_str(), -1,
                       &st, nullptr);
    std::string buf(kRecordLength, '\0');
    char name[64];
    std::snprintf(name, sizeof name, "walk%d%s/sqlite", path, forward ? "fwd" : "bwd");
    timed(state, name, [&](benchmark::State&) {
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Copies the record out, as the engine does into its caller's buffer. The column
            // pointer is good only until the next step or reset.
            std::memcpy(buf.data(), sqlite3_column_blob(st, 1), static_cast<size_t>(sqlite3_column_bytes(st, 1)));
            ++n;
        }
        sqlite3_reset(st);
        if (n != kRecords) std::abort();
        benchmark::DoNotOptimize(buf.data());
    });
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_GetEqual_Engine(benchmark::State& state) {
    Engine& e = engine_open();
    std::string buf(kRecordLength, '\0');
    timed(state, "getequal/engine", [&](benchmark::State&) {
        for (int i : data().lookups) {
            // The search key is the bare 10-byte id, set again for every look-up because the
            // buffer is shared by all calls.
            std::memcpy(e.key, data().records[static_cast<size_t>(i)].data() + kIdAt, kIdLength);
            uint16_t length = kRecordLength;
            if (e.call(recman::kGetEqual, buf.data(), length, 0) != 0) std::abort();
        }
        benchmark::DoNotOptimize(buf.data());
    });
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_GetEqual_Sqlite(benchmark::State& state) {
    sqlite3* db = peer_db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT addr, data FROM r WHERE k0 = ?1", -1, &st, nullptr);
    std::string buf(kRecordLength, '\0');
    timed(state, "getequal/sqlite", [&](benchmark::State&) {
        for (int i : data().lookups) {
            sqlite3_bind_blob(st, 1, data().records[static_cast<size_t>(i)].data() + kIdAt, kIdLength, SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_ROW) std::abort();
            std::memcpy(buf.data(), sqlite3_column_blob(st, 1), static_cast<size_t>(sqlite3_column_bytes(st, 1)));
            // A statement must be reset before it can take the next binding.
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(buf.data());
    });
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Get-equal, change a byte of no key, update: one commit each.
void BM_Update_Engine(benchmark::State& state) {
    Engine& e = engine_open();
    std::string buf(kRecordLength, '\0');
    int round = 0;
    timed(state, "update-one/engine", [&](benchmark::State&) {
        ++round;
        for (int n = 0; n < kUpdates; ++n) {
            const int i = data().lookups[static_cast<size_t>(n)];
            std::memcpy(e.key, data().records[static_cast<size_t>(i)].data() + kIdAt, kIdLength);
            uint16_t length = kRecordLength;
            if (e.call(recman::kGetEqual, buf.data(), length, 0) != 0) std::abort();
            // The letter changes with each round, 'B' in the first and 'F' in the fifth, so a
            // round does not write back what the one before left.
            buf[kChangedAt] = static_cast<char>('A' + round % 26);
            // No address is passed: the update applies to the record the get-equal just found, so
            // no other call on this block may come between them.
            if (e.call(recman::kUpdate, buf.data(), length, 0) != 0) std::abort();
        }
    });
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void BM_Update_Sqlite(benchmark::State& state) {
    sqlite3* db = peer_db();
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "SELECT addr, data FROM r WHERE k0 = ?1", -1, &get, nullptr);
    sqlite3_prepare_v2(db, "UPDATE r SET data = ?1 WHERE addr = ?2", -1, &put, nullptr);
    std::string buf(kRecordLength, '\0');
    int round = 0;
    timed(state, "update-one/sqlite", [&](benchmark::State&) {
        ++round;
        for (int n = 0; n < kUpdates; ++n) {
            const int i = data().lookups[static_cast<size_t>(n)];
            sqlite3_bind_blob(get, 1, data().records[static_cast<size_t>(i)].data() + kIdAt, kIdLength, SQLITE_STATIC);
            if (sqlite3_step(get) != SQLITE_ROW) std::abort();
            // The address and the record must be taken before the reset, which ends the row.
            const sqlite3_int64 addr = sqlite3_column_int64(get, 0);
            std::memcpy(buf.data(), sqlite3_column_blob(get, 1), static_cast<size_t>(sqlite3_column_bytes(get, 1)));
            sqlite3_reset(get);
            buf[kChangedAt] = static_cast<char>('A' + round % 26);
            // Binds `buf` itself, so it may not change before the step below. That step is a
            // transaction of its own.
            sqlite3_bind_blob(put, 1, buf.data(), kRecordLength, SQLITE_STATIC);
            sqlite3_bind_int64(put, 2, addr);
            if (sqlite3_step(put) != SQLITE_DONE) std::abort();
            sqlite3_reset(put);
        }
    });
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

// Registered during static initialization, thus ahead of all that main() adds. The fixed iteration
// count gives five samples instead of a number the library picks.
BENCHMARK(BM_Insert_Engine)->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_Insert_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(kSamples);
// Each engine walk beside its peer, so both meet the same cache state.
void walk_pairs() {
    for (int path = 0; path < 3; ++path)
        for (int forward = 1; forward >= 0; --forward) {
            benchmark::RegisterBenchmark("BM_Walk_Engine", BM_Walk_Engine)
                ->Args({path, forward, 0})->Unit(benchmark::kMillisecond)->Iterations(kSamples);
            // The layer's way is walked on path 1 only, and has no SQLite run of its own: it is
            // compared with the plain walk of the same path and direction.
            if (path == 1)
                benchmark::RegisterBenchmark("BM_Walk_Engine_Layer", BM_Walk_Engine)
                    ->Args({path, forward, 1})->Unit(benchmark::kMillisecond)->Iterations(kSamples);
            benchmark::RegisterBenchmark("BM_Walk_Sqlite", BM_Walk_Sqlite)
                ->Args({path, forward})->Unit(benchmark::kMillisecond)->Iterations(kSamples);
        }
}

}  // namespace

int main(int argc, char** argv) {
    walk_pairs();
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> pieces[] = {{"BM_GetEqual_Engine", BM_GetEqual_Engine},
                                                   {"BM_GetEqual_Sqlite", BM_GetEqual_Sqlite},
                                                   {"BM_Update_Engine", BM_Update_Engine},
                                                   {"BM_Update_Sqlite", BM_Update_Sqlite}};
    for (const auto& [name, body] : pieces)
        benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->Iterations(kSamples);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-18s %-27s %-27s %6s %6s\n", "", "engine ms: wall min/median", "sqlite ms: wall min/median",
                "wall", "cpu");
    std::printf("%-18s %-27s %-27s %6s %6s\n", "work", "           cpu min/median", "           cpu min/median",
                "ratio", "ratio");
    for (const auto& [name, ours] : timings()) {
        const auto slash = name.find('/');
        if (name.substr(slash + 1) != "engine") continue;
        std::string base = name.substr(0, slash);
        // Without "-layer" find() gives npos and substr() keeps the whole name, so one line
        // handles both kinds of walk.
        std::string peer = base.substr(0, base.find("-layer")) + "/sqlite";
        auto it = timings().find(peer);
        // A benchmark filter on the command line can leave one side out; such work gets no row.
        if (it == timings().end()) continue;
        const Samples& theirs = it->second;
        // The ratios are engine over SQLite, so below 1 the engine took less: 50 ms against 100 ms
        // prints 0.50.
        std::printf("%-18s %8.1f %8.1f %9s %8.1f %8.1f %9s %6.2f %6.2f\n", base.c_str(), min_of(ours.wall) * 1e3,
                    median_of(ours.wall) * 1e3, "", min_of(theirs.wall) * 1e3, median_of(theirs.wall) * 1e3, "",
                    median_of(ours.wall) / median_of(theirs.wall), median_of(ours.cpu) / median_of(theirs.cpu));
        std::printf("%-18s %8.1f %8.1f %9s %8.1f %8.1f\n", "", min_of(ours.cpu) * 1e3, median_of(ours.cpu) * 1e3, "",
                    min_of(theirs.cpu) * 1e3, median_of(theirs.cpu) * 1e3);
    }
    rusage usage{};
    // A high-water mark for the whole run, including the generated records, so it can't be split
    // between the sides.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process (both sides): %ld KB\n", usage.ru_maxrss);
    engine_reset();
    std::filesystem::remove_all(data().dir);
    return 0;
}
