// Two stations on the same files: a forked child and the test process.
// Children are forked while the test process has no file open, since
// SQLite connections must not cross a fork.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock/clock.h"
#include "tests/platform/recman_client.h"
#include "tests/support/temp_dir.h"

using namespace recman;
using rmtest::Handle;
using rmtest::Pipe;

namespace {

#pragma pack(push, 1)
struct Rec {
    uint16_t length;
    char name[8];
    int32_t number;
    char rest[18];
};
#pragma pack(pop)
static_assert(sizeof(Rec) == 32);

Rec make(const char* name, int32_t number = 0) {
    Rec r{};
    r.length = sizeof r;
    std::memset(r.name, ' ', sizeof r.name);
    std::memcpy(r.name, name, std::strlen(name));
    r.number = number;
    return r;
}

// The record count the file's statistics give.
uint32_t record_count(Handle& h) {
    unsigned char stat[512] = {};
    EXPECT_EQ(h.call(kStat, stat, sizeof stat, 0), 0);
    uint32_t records = 0;
    std::memcpy(&records, stat + 6, sizeof records);
    return records;
}

std::string key_of(const char* name) {
    std::string k(8, ' ');
    k.replace(0, std::strlen(name), name);
    return k;
}

class RecmanStations : public ::testing::Test {
protected:
    void SetUp() override {
        Handle h;
        ASSERT_EQ(h.create("S.DAT", rmtest::file_spec(sizeof(Rec), {{{3, 8}}})), 0);
        ASSERT_EQ(h.open("S.DAT"), 0);
        for (const char* n : {"A", "B", "C"}) {
            Rec r = make(n);
            ASSERT_EQ(h.call(kInsert, &r, sizeof r, 0), 0);
        }
        reset();
    }
    void TearDown() override { reset(); }
    static void reset() {
        Handle any;
        any.call(kReset, nullptr, 0, 0);
    }
    static int16_t get_equal(Handle& h, const char* name, Rec* r, uint16_t op = kGetEqual) {
        h.set_key(key_of(name));
        return h.call(op, r, sizeof *r, 0);
    }

    TempDir dir;
};

TEST_F(RecmanStations, WritesAreSeenAtOnce) {
    Pipe go, done;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        if (h.open("S.DAT") != 0) return 1;
        go.receive();
        Rec r = make("AA", 1);
        if (h.call(kInsert, &r, sizeof r, 0) != 0) return 2;
        Rec b{};
        if (get_equal(h, "B", &b) != 0) return 3;
        b.number = 77;
        if (h.call(kUpdate, &b, sizeof b, 0) != 0) return 4;
        done.send();
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    Rec r{};
    ASSERT_EQ(h.call(kGetFirst, &r, sizeof r, 0), 0);  // a read-ahead of the whole file
    uint32_t b_address = 0;
    {
        Rec b{};
        ASSERT_EQ(get_equal(h, "B", &b), 0);
        ASSERT_EQ(h.call(kGetPosition, &b_address, sizeof b_address, 0), 0);
        unsigned char stat[512];
        ASSERT_EQ(h.call(kStat, stat, sizeof stat, 0), 0);
    }
    ASSERT_EQ(h.call(kGetFirst, &r, sizeof r, 0), 0);
    go.send();
    ASSERT_EQ(done.receive(), 'x');
    // Every kind of read after the other station's writes sees them, though
    // this station read the file just before.
    ASSERT_EQ(h.call(kGetNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(std::string(r.name, 2), "AA");
    ASSERT_EQ(h.call(kGetNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(+r.number, 77);
    Rec direct{};
    std::memcpy(&direct, &b_address, sizeof b_address);
    ASSERT_EQ(h.call(kGetDirect, &direct, sizeof direct, 0), 0);
    EXPECT_EQ(+direct.number, 77);
    EXPECT_EQ(record_count(h), 4u);
    EXPECT_EQ(rmtest::wait_exit(child), 0);
}

// An accelerated station keeps its writes back until it closes (held in
// memory on a file of one unique key, in an open transaction on one with
// duplicates): another station that counts and walks meanwhile sees the
// file without them, and once they are in, its count, its key walk and its
// step walk (each ending on C, read ahead to the end) see them all.
TEST_F(RecmanStations, WritesHeldBackUntilCloseAreSeenByCountsAndWalks) {
    {
        Handle h;
        ASSERT_EQ(h.create("D.DAT", rmtest::file_spec(sizeof(Rec), {{{3, 8, kKeyDuplicates}}})), 0);
        ASSERT_EQ(h.open("D.DAT"), 0);
        for (const char* n : {"A", "B", "C"}) {
            Rec r = make(n);
            ASSERT_EQ(h.call(kInsert, &r, sizeof r, 0), 0);
        }
        reset();
    }
    for (const std::string file : {"S.DAT", "D.DAT"}) {
        SCOPED_TRACE(file);
        Pipe go, written, close_now, closed;
        pid_t child = rmtest::spawn([&] {
            Handle h;
            if (h.open(file, -1) != 0) return 1;
            go.receive();
            for (const char* n : {"D", "E"}) {
                Rec r = make(n);
                if (h.call(kInsert, &r, sizeof r, 0) != 0) return 2;
            }
            written.send();
            close_now.receive();
            if (h.close() != 0) return 3;
            closed.send();
            return 0;
        });
        Handle keyed, stepped;
        ASSERT_EQ(keyed.open(file), 0);
        ASSERT_EQ(stepped.open(file), 0);
        go.send();
        ASSERT_EQ(written.receive(), 'x');
        EXPECT_EQ(record_count(keyed), 3u);
        Rec r{};
        ASSERT_EQ(get_equal(keyed, "C", &r), 0);
        ASSERT_EQ(keyed.call(kGetNext, &r, sizeof r, 0), kEndOfFile);
        ASSERT_EQ(get_equal(keyed, "C", &r), 0);
        ASSERT_EQ(stepped.call(kStepFirst, &r, sizeof r, 0), 0);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(stepped.call(kStepNext, &r, sizeof r, 0), 0);
        EXPECT_EQ(std::string(r.name, 1), "C");
        close_now.send();
        ASSERT_EQ(closed.receive(), 'x');
        EXPECT_EQ(record_count(keyed), 5u);
        ASSERT_EQ(keyed.call(kGetNext, &r, sizeof r, 0), 0);
        EXPECT_EQ(std::string(r.name, 1), "D");
        ASSERT_EQ(stepped.call(kStepNext, &r, sizeof r, 0), 0);
        EXPECT_EQ(std::string(r.name, 1), "D");
        EXPECT_EQ(rmtest::wait_exit(child), 0);
        reset();
    }
}

TEST_F(RecmanStations, LockHeldElsewhereGives84AndDiesWithItsHolder) {
    Pipe locked;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        Rec r{};
        if (h.open("S.DAT") != 0 || get_equal(h, "A", &r, kGetEqual + kSingleNoWaitLock) != 0) return 1;
        locked.send();
        pause();
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    ASSERT_EQ(locked.receive(), 'x');
    Rec r{};
    EXPECT_EQ(get_equal(h, "A", &r, kGetEqual + kSingleNoWaitLock), kRecordLocked);
    ASSERT_EQ(get_equal(h, "A", &r), 0);
    r.number = 5;
    EXPECT_EQ(h.call(kUpdate, &r, sizeof r, 0), kRecordLocked);
    EXPECT_EQ(h.call(kDelete, nullptr, 0, 0), kRecordLocked);
    EXPECT_EQ(get_equal(h, "B", &r, kGetEqual + kSingleNoWaitLock), 0);
    kill(child, SIGKILL);
    rmtest::wait_exit(child);
    EXPECT_EQ(get_equal(h, "A", &r, kGetEqual + kSingleNoWaitLock), 0);
}

TEST_F(RecmanStations, FileKeptBusyGives85) {
    Pipe busy, release;
    pid_t child = rmtest::spawn([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open("S.DAT", &db) != SQLITE_OK) return 1;
        // The test process opens the file meanwhile; wait it out.
        sqlite3_busy_timeout(db, 5000);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
        busy.send();
        release.receive();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    ASSERT_EQ(busy.receive(), 'x');
    Rec r = make("D");
    EXPECT_EQ(h.call(kInsert, &r, sizeof r, 0), kFileLocked);
    Rec a{};
    EXPECT_EQ(get_equal(h, "A", &a), 0) << "reads go on while a writer holds the file";
    release.send();
    EXPECT_EQ(rmtest::wait_exit(child), 0);
    EXPECT_EQ(h.call(kInsert, &r, sizeof r, 0), 0);
}

TEST_F(RecmanStations, AStationGoingIdleHoldsNoReadSnapshot) {
    // A snapshot kept between reads holds the journal back: what the other
    // station writes after it began cannot be checkpointed until this
    // station sleeps.
    Pipe ask, answer;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        sqlite3* db = nullptr;
        if (h.open("S.DAT") != 0 || sqlite3_open("S.DAT", &db) != SQLITE_OK) return 1;
        // A connection learns that the file keeps a journal on its first read.
        sqlite3_exec(db, "SELECT count(*) FROM records", nullptr, nullptr, nullptr);
        for (char c = ask.receive(); c != 'q' && c != 0; c = ask.receive()) {
            Rec r = make(std::string(1, c).c_str());
            if (h.call(kInsert, &r, sizeof r, 0) != 0) return 2;
            int log = 0, done = 0;
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
            answer.send(log < 0 ? 'e' : done == log ? 'a' : 'p');
        }
        sqlite3_close(db);
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    Rec a{};
    ASSERT_EQ(get_equal(h, "A", &a), 0);
    ask.send('D');
    EXPECT_EQ(answer.receive(), 'p') << "the read snapshot is still held";
    set_idle_hook(release_read_snapshots);  // as the file layer installs it
    sleep_ms(1);
    set_idle_hook(nullptr);
    ask.send('E');
    EXPECT_EQ(answer.receive(), 'a') << "sleeping gave the snapshot up";
    ask.send('q');
    EXPECT_EQ(rmtest::wait_exit(child), 0);
    EXPECT_EQ(get_equal(h, "E", &a), 0);
}

TEST_F(RecmanStations, CreateDoesNotReplaceAFileAnotherStationHasOpen) {
    Pipe opened, quit;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        if (h.open("S.DAT") != 0) return 1;
        opened.send();
        quit.receive();
        return 0;
    });
    ASSERT_EQ(opened.receive(), 'x');
    Handle c;
    EXPECT_EQ(c.create("S.DAT", rmtest::file_spec(sizeof(Rec), {{{3, 8}}})), kFileLocked);
    quit.send();
    EXPECT_EQ(rmtest::wait_exit(child), 0);
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    Rec r{};
    EXPECT_EQ(get_equal(h, "C", &r), 0) << "the file kept its records";
}

// Two stations writing the same new keys at the same moment: each write is
// one step, so every key is inserted once and no write fails.
TEST_F(RecmanStations, WritesOfOneKeyAtTheSameMomentNeverCollide) {
    constexpr int kKeys = 300;
    Pipe start_a, start_b;
    auto writer = [&](Pipe& start, int32_t mark) {
        return rmtest::spawn([&start, mark] {
            Handle h;
            if (h.open("S.DAT") != 0) return 1;
            start.receive();
            for (int i = 0; i < kKeys; ++i) {
                Rec r = make(("N" + std::to_string(i)).c_str(), mark);
                // A file busy with the other's write is tried again, as the file layer does.
                int16_t st = kFileLocked;
                for (int tries = 0; st == kFileLocked && tries <= 100; ++tries) st = h.call(kWriteByKey, &r, sizeof r, 0);
                if (st != 0) return 10 + (st % 200);
            }
            return 0;
        });
    };
    pid_t a = writer(start_a, 1), b = writer(start_b, 2);
    start_a.send();
    start_b.send();
    EXPECT_EQ(rmtest::wait_exit(a), 0);
    EXPECT_EQ(rmtest::wait_exit(b), 0);
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    EXPECT_EQ(record_count(h), 3u + kKeys);
}

// A second Linux user in the data file's group: the lock file made by the
// first takes the data file's mode and group whatever the first user's
// umask, and the second user opens, locks and writes.
TEST_F(RecmanStations, TheLockFileTakesTheModeAndGroupOfItsDataFile) {
    const bool root = geteuid() == 0;
    const gid_t group = root ? 4242 : getegid();
    ASSERT_EQ(chown("S.DAT", static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(chmod("S.DAT", 0660), 0);
    std::filesystem::remove("S.DAT-lock");
    const mode_t old_mask = umask(077);
    {
        Handle h;
        EXPECT_EQ(h.open("S.DAT"), 0);
        h.close();
    }
    umask(old_mask);
    struct stat lock {};
    ASSERT_EQ(::stat("S.DAT-lock", &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0660u);
    EXPECT_EQ(lock.st_gid, group);
    if (!root) GTEST_SKIP() << "a second user needs root to be played";
    reset();
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    pid_t other = rmtest::spawn([&] {
        const gid_t groups[] = {group};
        if (setgroups(1, groups) != 0 || setgid(group) != 0 || setuid(4243) != 0) return 1;
        Handle h;
        if (h.open("S.DAT") != 0) return 2;
        Rec r{};
        if (get_equal(h, "A", &r, kGetEqual + kSingleNoWaitLock) != 0) return 3;
        Rec n = make("FROM2");
        if (h.call(kWriteByKey, &n, sizeof n, 0) != 0) return 4;
        return 0;
    });
    EXPECT_EQ(rmtest::wait_exit(other), 0);
}

}  // namespace

namespace {

GroupMark mark_named(const char* owner, uint64_t value) {
    GroupMark m{};
    std::memcpy(m.owner, owner, std::min(sizeof m.owner, std::strlen(owner)));
    m.value = value;
    return m;
}

uint64_t mark_value(Handle& h, const char* owner) {
    GroupMark m = mark_named(owner, 0);
    EXPECT_EQ(h.call(kReadGroupMark, &m, sizeof m, 0), 0);
    return m.value;
}

}  // namespace

// A group's writes reach the other station only at its end, together with
// its mark; a record written and let go inside the group stays locked to
// the end; an aborted group, and one whose process is killed, leave
// nothing, not even a mark.
TEST_F(RecmanStations, AGroupIsSeenWholeAtItsEndAndNotAtAllWhenCutOff) {
    Pipe go, written, end_now, ended, abort_now, aborted;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        if (h.open("S.DAT") != 0) return 1;
        go.receive();
        if (h.call(kBeginGroup, nullptr, 0, 0) != 0) return 2;
        Rec a{};
        if (get_equal(h, "A", &a, kGetEqual + kSingleNoWaitLock) != 0) return 3;
        a.number = 5;
        if (h.call(kUpdate, &a, sizeof a, 0) != 0) return 4;
        if (h.call(kUnlock, nullptr, 0, -2) != 0) return 5;
        Rec d = make("D", 6);
        if (h.call(kInsert, &d, sizeof d, 0) != 0) return 6;
        written.send();
        end_now.receive();
        GroupMark m = mark_named("RUN1", 7);
        if (h.call(kEndGroup, &m, sizeof m, 0) != 0) return 7;
        ended.send();
        abort_now.receive();
        if (h.call(kBeginGroup, nullptr, 0, 0) != 0) return 8;
        Rec e = make("E", 8);
        if (h.call(kInsert, &e, sizeof e, 0) != 0) return 9;
        if (h.call(kAbortGroup, nullptr, 0, 0) != 0) return 10;
        if (h.call(kBeginGroup, nullptr, 0, 0) != 0) return 11;
        Rec f = make("F", 9);
        if (h.call(kInsert, &f, sizeof f, 0) != 0) return 12;
        aborted.send();
        pause();   // killed with its group open
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    go.send();
    ASSERT_EQ(written.receive(), 'x');
    Rec r{};
    ASSERT_EQ(get_equal(h, "A", &r), 0);
    EXPECT_EQ(+r.number, 0);
    EXPECT_EQ(get_equal(h, "D", &r), kKeyNotFound);
    EXPECT_EQ(get_equal(h, "A", &r, kGetEqual + kSingleNoWaitLock), kRecordLocked);
    EXPECT_EQ(mark_value(h, "RUN1"), 0u);
    end_now.send();
    ASSERT_EQ(ended.receive(), 'x');
    ASSERT_EQ(get_equal(h, "A", &r, kGetEqual + kSingleNoWaitLock), 0);
    EXPECT_EQ(+r.number, 5);
    ASSERT_EQ(h.call(kUnlock, nullptr, 0, -2), 0);
    ASSERT_EQ(get_equal(h, "D", &r), 0);
    EXPECT_EQ(+r.number, 6);
    EXPECT_EQ(mark_value(h, "RUN1"), 7u);
    EXPECT_EQ(mark_value(h, "RUN2"), 0u);
    abort_now.send();
    ASSERT_EQ(aborted.receive(), 'x');
    kill(child, SIGKILL);
    rmtest::wait_exit(child);
    EXPECT_EQ(get_equal(h, "E", &r), kKeyNotFound);
    EXPECT_EQ(get_equal(h, "F", &r), kKeyNotFound);
    // A mark of value 0 removes it, with the group's writes.
    ASSERT_EQ(h.call(kBeginGroup, nullptr, 0, 0), 0);
    GroupMark gone = mark_named("RUN1", 0);
    ASSERT_EQ(h.call(kEndGroup, &gone, sizeof gone, 0), 0);
    EXPECT_EQ(mark_value(h, "RUN1"), 0u);
}

// A station whose groups follow each other at once (as an import's do)
// lets a station that waits to write in between them: each of its writes
// gets in within one group, rather than being locked out to its timeout.
TEST_F(RecmanStations, AWriteGetsInBetweenAnotherStationsGroups) {
    Pipe go, grouping;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        if (h.open("S.DAT") != 0) return 1;
        go.receive();
        for (int i = 0; i < 300 && !std::filesystem::exists("STOP"); ++i) {
            if (h.call(kBeginGroup, nullptr, 0, 0) != 0) return 2;
            Rec g = make(("G" + std::to_string(i)).c_str(), i);
            if (h.call(kInsert, &g, sizeof g, 0) != 0) return 3;
            const struct timespec pause = {0, 20'000'000};
            nanosleep(&pause, nullptr);
            if (i == 0) grouping.send();
            if (h.call(kEndGroup, nullptr, 0, 0) != 0) return 4;
        }
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    go.send();
    ASSERT_EQ(grouping.receive(), 'x');
    for (int i = 0; i < 5; ++i) {
        Rec w = make(("W" + std::to_string(i)).c_str(), i);
        EXPECT_EQ(h.call(kInsert, &w, sizeof w, 0), 0) << "write " << i;
    }
    std::ofstream("STOP").put('x');
    EXPECT_EQ(rmtest::wait_exit(child), 0);
}

// A file closed with its group open takes the group back, as a kill would.
TEST_F(RecmanStations, AGroupLeftOpenAtCloseIsNotWritten) {
    {
        Handle h;
        ASSERT_EQ(h.open("S.DAT"), 0);
        ASSERT_EQ(h.call(kBeginGroup, nullptr, 0, 0), 0);
        Rec d = make("D", 1);
        ASSERT_EQ(h.call(kInsert, &d, sizeof d, 0), 0);
        ASSERT_EQ(h.close(), 0);
    }
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    Rec r{};
    EXPECT_EQ(get_equal(h, "D", &r), kKeyNotFound);
}

// A write by key right after one that inserted still finds a record that
// is there: a locked one answers 84, a free one is updated, not doubled.
TEST_F(RecmanStations, AWriteByKeyAfterAnInsertFindsTheRecordThatIsThere) {
    Pipe locked;
    pid_t child = rmtest::spawn([&] {
        Handle h;
        Rec r{};
        if (h.open("S.DAT") != 0 || get_equal(h, "B", &r, kGetEqual + kSingleNoWaitLock) != 0) return 1;
        locked.send();
        pause();
        return 0;
    });
    Handle h;
    ASSERT_EQ(h.open("S.DAT"), 0);
    ASSERT_EQ(locked.receive(), 'x');
    Rec z = make("Z", 1);
    ASSERT_EQ(h.call(kWriteByKey, &z, sizeof z, 0), 0);
    Rec b = make("B", 2);
    EXPECT_EQ(h.call(kWriteByKey, &b, sizeof b, 0), kRecordLocked);
    ASSERT_EQ(h.call(kWriteByKey, &z, sizeof z, 0), 0);
    Rec c = make("C", 3);
    ASSERT_EQ(h.call(kWriteByKey, &c, sizeof c, 0), 0);
    kill(child, SIGKILL);
    rmtest::wait_exit(child);
    Rec r{};
    ASSERT_EQ(get_equal(h, "C", &r), 0);
    EXPECT_EQ(+r.number, 3);
    EXPECT_EQ(record_count(h), 4u);
}
