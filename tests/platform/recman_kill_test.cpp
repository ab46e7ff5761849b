// A station killed at random moments in a loop of inserts and updates: the
// file must open, pass SQLite's integrity check and hold every write that
// the station saw answered 0. A sort file filled in batches (accelerated)
// keeps every batch it wrote, whole, and nothing of a batch cut off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <random>

#include "tests/platform/recman_client.h"
#include "tests/support/temp_dir.h"

using namespace recman;
using rmtest::Handle;

namespace {

constexpr uint16_t kFixedPart = 64;
constexpr uint16_t kLongest = 400;

#pragma pack(push, 1)
struct Rec {
    uint16_t length;
    char id[10];        // key 0
    int32_t value;      // key 1, duplicates
    char filler[kLongest - 16];
};
#pragma pack(pop)

// One completed write, reported through the pipe (atomic, under PIPE_BUF).
struct Report {
    uint32_t id;
    int32_t value;
};

std::string id_text(uint32_t id) {
    char buf[11];
    std::snprintf(buf, sizeof buf, "%010u", id);
    return std::string(buf, 10);
}

Rec make(uint32_t id, int32_t value) {
    Rec r{};
    std::memcpy(r.id, id_text(id).data(), 10);
    r.value = value;
    r.length = static_cast<uint16_t>(kFixedPart + (value % 6) * 60);
    std::memset(r.filler, 'a' + value % 26, sizeof r.filler);
    return r;
}

// A writing station in a child that reports through the pipe's write end;
// the parent keeps the read end. The child ends itself after a minute.
pid_t start_writer(int fd[2], const std::function<void(int)>& body) {
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        alarm(60);
        body(fd[1]);
        _exit(0);
    }
    close(fd[1]);
    return child;
}

// SQLite's own check of a file a killed station left.
void expect_intact(const char* path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path, &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") << path;
    sqlite3_finalize(st);
    sqlite3_close(db);
}

[[noreturn]] void writer(int fd, uint32_t first_id) {
    Handle h;
    if (h.open("K.DAT") != 0) _exit(1);
    std::mt19937 rng(first_id);
    std::map<uint32_t, int32_t> mine;
    for (uint32_t id = first_id;; ++id) {
        Rec r = make(id, 0);
        if (h.call(kInsert, &r, r.length, 0) != 0) _exit(2);
        Report rep{id, 0};
        (void)!write(fd, &rep, sizeof rep);
        mine[id] = 0;
        // Update an earlier record of this round, growing or shrinking it.
        uint32_t target = first_id + static_cast<uint32_t>(rng() % (id - first_id + 1));
        h.set_key(id_text(target));
        Rec old{};
        if (h.call(kGetEqual, &old, sizeof old, 0) != 0) _exit(3);
        Rec changed = make(target, old.value + 1);
        if (h.call(kUpdate, &changed, changed.length, 0) != 0) _exit(4);
        rep = Report{target, changed.value};
        (void)!write(fd, &rep, sizeof rep);
    }
}

TEST(RecmanKill, KilledWriterLosesNoCompletedWrite) {
    TempDir dir;
    {
        Handle h;
        ASSERT_EQ(h.create("K.DAT", rmtest::file_spec(kFixedPart, {{{3, 10}}, {{13, 4, kKeyDuplicates}}},
                                                       nullptr, kFileVariableLength)),
                  0);
    }
    std::mt19937 rng(1234);
    std::map<uint32_t, int32_t> model;  // id -> least value it must hold
    for (int round = 0; round < 8; ++round) {
        int fd[2];
        ASSERT_EQ(pipe(fd), 0);
        const pid_t child = start_writer(fd, [round](int out) { writer(out, static_cast<uint32_t>(round) * 1000000u + 1); });
        // The kill falls at a random moment after the writer's first write,
        // however slowly a loaded machine starts it.
        Report rep;
        size_t reports = 0;
        if (read(fd[0], &rep, sizeof rep) == sizeof rep) {
            model[rep.id] = std::max(model[rep.id], rep.value);
            ++reports;
        }
        usleep(static_cast<useconds_t>(20000 + rng() % 120000));
        kill(child, SIGKILL);
        rmtest::wait_exit(child);
        while (read(fd[0], &rep, sizeof rep) == sizeof rep) {
            model[rep.id] = std::max(model[rep.id], rep.value);
            ++reports;
        }
        close(fd[0]);
        ASSERT_GT(reports, 0u) << "round " << round;

        expect_intact("K.DAT");

        Handle h;
        ASSERT_EQ(h.open("K.DAT"), 0);
        for (auto [id, value] : model) {
            h.set_key(id_text(id));
            Rec r{};
            ASSERT_EQ(h.call(kGetEqual, &r, sizeof r, 0), 0) << "id " << id;
            EXPECT_GE(+r.value, value) << "id " << id;
            EXPECT_EQ(h.length, make(id, r.value).length) << "id " << id;
        }
        ASSERT_EQ(h.close(), 0);
    }
}


#pragma pack(push, 1)
struct SortEntry {
    uint32_t position;
    char key[12];
    uint8_t zero;
};
#pragma pack(pop)

// The n-th entry's key: the order of insertion is not the key order.
std::string scrambled_key(uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%012u", (n * 2654435761u) % 1000000007u);
    return std::string(text, 12);
}

// Fills a sort file in batches, closing it (which writes what it holds) every
// few thousand entries, and reports each count the file holds from then on.
[[noreturn]] void sort_filler(int fd) {
    constexpr uint32_t kBatch = 4000;
    Handle h;
    if (h.open("S.SRT", -1) != 0) _exit(1);
    for (uint32_t n = 0;; ++n) {
        SortEntry e{};
        e.position = n;
        std::memcpy(e.key, scrambled_key(n).data(), 12);
        if (h.call(kInsert, &e, sizeof e, 0) != 0) _exit(2);
        if ((n + 1) % kBatch == 0) {
            if (h.close() != 0 || h.open("S.SRT", -1) != 0) _exit(3);
            const uint32_t written = n + 1;
            (void)!write(fd, &written, sizeof written);
        }
    }
}

TEST(RecmanKill, ASortFileCutOffWhileFilledInBatchesKeepsEachBatchWritten) {
    TempDir dir;
    const std::vector<uint8_t> table = rmtest::upper_table();
    std::mt19937 rng(99);
    for (int round = 0; round < 6; ++round) {
        {
            Handle h;
            ASSERT_EQ(h.create("S.SRT", rmtest::file_spec(sizeof(SortEntry), {{{5, 12, kKeyAlternate}}}, table.data())),
                      0);
        }
        int fd[2];
        ASSERT_EQ(pipe(fd), 0);
        const pid_t child = start_writer(fd, sort_filler);
        uint32_t written = 0, report = 0;
        if (read(fd[0], &report, sizeof report) == sizeof report) written = report;
        usleep(static_cast<useconds_t>(rng() % 150000));
        kill(child, SIGKILL);
        rmtest::wait_exit(child);
        while (read(fd[0], &report, sizeof report) == sizeof report) written = std::max(written, report);
        close(fd[0]);
        ASSERT_GT(written, 0u) << "round " << round;

        expect_intact("S.SRT");

        // Exactly the first entries, as many as some batch ended with.
        Handle h;
        ASSERT_EQ(h.open("S.SRT"), 0);
        std::vector<bool> seen;
        SortEntry e{};
        for (int16_t s = h.call(kGetFirst, &e, sizeof e, 0); s == 0; s = h.call(kGetNext, &e, sizeof e, 0)) {
            ASSERT_EQ(std::string(e.key, 12), scrambled_key(e.position)) << "round " << round;
            if (seen.size() <= e.position) seen.resize(e.position + 1);
            seen[e.position] = true;
        }
        EXPECT_GE(seen.size(), written) << "round " << round;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(seen.size())) << "round " << round;
        EXPECT_EQ(seen.size() % 4000, 0u) << "round " << round;
        ASSERT_EQ(h.close(), 0);
    }
}

}  // namespace
