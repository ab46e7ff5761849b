// The file layer's walk through a 100,000-entry sort file (a get direct on
// the sort file, a get next, a get direct on the data file per step), beside
// the same walk done directly on SQLite: the sort table in key order joined
// to the data table by address, prepared statements, the same durability.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"

namespace {

constexpr int kRecords = 100000;
constexpr uint16_t kRecordLength = 600;
// Set once by prepare_layer_files; the peer benchmark puts its database there and main removes the
// folder at the end.
std::string g_dir;

// Bytes 0 and 1 hold the length, low byte first: 600 is 0x258, so 0x58 then 0x02. The zero-padded
// id fills bytes 2 to 11 without its terminator, and the rest stays blank.
std::vector<unsigned char> contact(int i) {
    std::vector<unsigned char> r(kRecordLength, ' ');
    r[0] = kRecordLength & 0xFF;
    r[1] = kRecordLength >> 8;
    char id[11];
    std::snprintf(id, sizeof id, "%010d", i);
    std::memcpy(r.data() + 2, id, 10);
    return r;
}

// Sort keys in an order unrelated to the record numbers.
std::string sort_key(int i) {
    // The product wraps at 32 bits before the remainder is taken, so neighbouring numbers land far
    // apart: 0 gives "00000000", 1 gives "54435579", 2 gives "13904156".
    char k[21];
    std::snprintf(k, sizeof k, "%08u", static_cast<unsigned>(i) * 2654435761u % 100000007u);
    return k;
}

void prepare_layer_files() {
    g_dir = (std::filesystem::temp_directory_path() / ("pellmark-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(g_dir);
    std::filesystem::current_path(g_dir);
    std::FILE* f = std::fopen("UPPER.ALT", "wb");
    // Nine leading bytes, then 256 table entries with entry i holding i, so the table maps every
    // byte to itself.
    unsigned char acs[265] = {0xAC, 'U', 'P', 'P', 'E', 'R', ' ', ' ', ' '};
    for (int i = 0; i < 256; ++i) acs[9 + i] = static_cast<unsigned char>(i);
    std::fwrite(acs, 1, sizeof acs, f);
    std::fclose(f);
    init_file_table();
    create_file("P1.DAT", 10, 5290, 406);
    create_file("ANNP8.SRT", 20, 0, 0);
    int data = 0, sort = 0;
    open_file(&data, "P1.DAT", kModeNormal);
    open_file(&sort, "ANNP8.SRT", kModeAccelerated);
    for (int i = 0; i < kRecords; ++i) {
        auto r = contact(i);
        char id[11];
        std::memcpy(id, r.data() + 2, 10);
        id[10] = 0;
        write_record(data, id, r.data(), r.size());
        // add_sort_entry gets no id or address, only the two handles and the key, so the record it
        // links must come from the state behind them. This reads the record the key belongs to
        // just before that call.
        read_record(data, id, r.data());
        std::string k = sort_key(i);
        char key[20] = {};
        std::memcpy(key, k.data(), k.size());
        add_sort_entry(data, sort, key);
    }
    close_all_files();
}

// Opening and closing stay outside the timed loop; only the walk is measured.
void BM_SortWalkFileLayer(benchmark::State& state) {
    init_file_table();
    int data = 0, sort = 0;
    open_file(&data, "P1.DAT", kModeReadOnly);
    open_file(&sort, "ANNP8.SRT", kModeReadOnly);
    std::vector<unsigned char> buf(5290);
    for (auto _ : state) {
        // Starts the walk over, since the iteration before it ran to the end.
        start_read(sort, 0, "");
        int n = 0;
        while (read_forward(data, sort, buf.data()) == 0) ++n;
        // The loop ends on any nonzero result, so the count tells a full walk from one cut short.
        if (n != kRecords) state.SkipWithError("walk lost records");
    }
    close_all_files();
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The peer: the same data in plain SQLite tables, walked in sort-key order.
void BM_SortWalkSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open((g_dir + "/peer.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE IF NOT EXISTS rec(addr INTEGER PRIMARY KEY, k0 BLOB UNIQUE, data BLOB);"
                 "CREATE TABLE IF NOT EXISTS srt(addr INTEGER PRIMARY KEY, k BLOB, target INTEGER);"
                 "CREATE INDEX IF NOT EXISTS srt_k ON srt(k, addr);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM rec", -1, &count, nullptr);
    sqlite3_step(count);
    const bool empty = sqlite3_column_int(count, 0) == 0;
    sqlite3_finalize(count);
    // The tables are filled only when empty, so a repeated call on the same database reuses the
    // rows instead of colliding with the UNIQUE k0.
    if (empty) {
        // One transaction for all rows; otherwise each insert would commit by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_stmt* srt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO rec(k0, data) VALUES(?, ?)", -1, &ins, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO srt(k, target) VALUES(?, ?)", -1, &srt, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            auto r = contact(i);
            sqlite3_bind_blob(ins, 1, r.data() + 2, 10, SQLITE_TRANSIENT);
            sqlite3_bind_blob(ins, 2, r.data(), kRecordLength, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            std::string k = sort_key(i);
            // Zero-padded to 20 bytes like the file layer's key, so both sides order the same
            // bytes.
            k.resize(20, '\0');
            sqlite3_bind_blob(srt, 1, k.data(), 20, SQLITE_TRANSIENT);
            // addr is the rowid, so this is the address of the rec row just inserted. It has to be
            // read before srt is stepped, which would replace it.
            sqlite3_bind_int64(srt, 2, sqlite3_last_insert_rowid(db));
            sqlite3_step(srt);
            sqlite3_reset(srt);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(srt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* walk = nullptr;
    sqlite3_stmt* get = nullptr;
    // Index srt_k holds this order, with addr settling equal keys; target is not in the index and
    // comes from the srt row.
    sqlite3_prepare_v2(db, "SELECT target FROM srt ORDER BY k, addr", -1, &walk, nullptr);
    sqlite3_prepare_v2(db, "SELECT data FROM rec WHERE addr = ?", -1, &get, nullptr);
    std::vector<unsigned char> buf(5290);
    for (auto _ : state) {
        int n = 0;
        while (sqlite3_step(walk) == SQLITE_ROW) {
            sqlite3_bind_int64(get, 1, sqlite3_column_int64(walk, 0));
            if (sqlite3_step(get) == SQLITE_ROW) {
                // The blob pointer is valid only until the reset below, and the copy matches the
                // file layer's delivery into a buffer.
                std::memcpy(buf.data(), sqlite3_column_blob(get, 0), static_cast<size_t>(sqlite3_column_bytes(get, 0)));
                ++n;
            }
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(get);
        }
        sqlite3_reset(walk);
        if (n != kRecords) state.SkipWithError("peer walk lost records");
    }
    // sqlite3_close refuses a connection that still has unfinalized statements.
    sqlite3_finalize(walk);
    sqlite3_finalize(get);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_SortWalkFileLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortWalkSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the benchmarks run: it sets g_dir and makes it the current folder, where
    // the file layer's relative names are looked up.
    prepare_layer_files();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Steps out of the folder before it is deleted.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(g_dir);
    return 0;
}
