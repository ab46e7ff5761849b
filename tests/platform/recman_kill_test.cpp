// A station killed at random moments in a loop of inserts and updates: the
// file must open, pass SQLite's integrity check and hold every write that
// the station saw answered 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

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
        pid_t child = fork();
        if (child == 0) {
            close(fd[0]);
            alarm(60);
            writer(fd[1], static_cast<uint32_t>(round) * 1000000u + 1);
        }
        close(fd[1]);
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

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("K.DAT", &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);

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

}  // namespace
