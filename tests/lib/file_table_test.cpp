// The file layer against the record-manager engine: slots, registries,
// reads by length word, walks, sort files, locks and the create rule.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "platform/clock/clock.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
#include "tests/platform/recman_client.h"
#include "tests/support/temp_dir.h"

namespace {

// A record of the layer's own kind: length word, 10-character key, text.
std::vector<unsigned char> make_record(const std::string& key, uint16_t length, char fill = 'x') {
    std::vector<unsigned char> r(length, static_cast<unsigned char>(fill));
    r[0] = static_cast<unsigned char>(length & 0xFF);
    r[1] = static_cast<unsigned char>(length >> 8);
    std::memset(r.data() + 2, 0, 10);
    std::memcpy(r.data() + 2, key.data(), std::min<size_t>(key.size(), 10));
    return r;
}

std::string key_of(const unsigned char* rec) {
    return std::string(reinterpret_cast<const char*>(rec + 2), strnlen(reinterpret_cast<const char*>(rec + 2), 10));
}

void write_upper_alt() {
    recman::CollatingSequence acs{};
    acs.signature = 0xAC;
    std::memcpy(acs.name, "UPPER   ", 8);
    for (int i = 0; i < 256; ++i) acs.table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    write_file("UPPER.ALT", std::string(reinterpret_cast<const char*>(&acs), sizeof acs));
}

class FileTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        write_upper_alt();
        init_file_table();
    }
    void TearDown() override { close_all_files(); }

    int make_and_open(const char* path, uint16_t key = 10, uint16_t max = 200, uint16_t fixed = 50,
                      int16_t mode = kModeNormal) {
        EXPECT_EQ(create_file(path, key, max, fixed), 0) << path;
        int h = 0;
        EXPECT_EQ(open_file(&h, path, mode), 0) << path;
        return h;
    }
    void put(int h, const std::string& key, uint16_t length = 60) {
        auto r = make_record(key, length);
        ASSERT_EQ(write_record(h, key.c_str(), r.data(), r.size()), 0) << key;
    }
    TempDir dir_;
};

TEST_F(FileTableTest, OpenFindsTheSameFileUnderAnySpellingButNotAnotherFile) {
    const int cp5 = make_and_open("CP5.DAT");
    int h = 0;
    char lower[] = "cp5.dat";
    EXPECT_EQ(open_file(&h, lower, kModeNormal), kAlreadyOpen);
    EXPECT_EQ(h, cp5);
    EXPECT_STREQ(lower, "CP5.DAT");  // upper-cased in place
    EXPECT_EQ(open_file(&h, ".\\CP5.DAT", kModeNormal), kAlreadyOpen);
    EXPECT_EQ(h, cp5);
    // P5.DAT is a different file even though its name is inside CP5.DAT's.
    const int p5 = make_and_open("P5.DAT");
    EXPECT_NE(p5, cp5);
}

TEST_F(FileTableTest, FilesAreLookedUpInTheirOwnDirectorysRegistry) {
    std::filesystem::create_directory("sub");
    const int h = make_and_open("SUB\\P1.DAT", 10, 5290, 406);
    EXPECT_TRUE(std::filesystem::exists("sub/BTPARMS.SYS"));
    EXPECT_EQ(file_block(h)->max_record_length, 5290);
    EXPECT_EQ(file_block(h)->fixed_record_length, 410);  // variable: fixed part plus 4
    // A record-manager file that no registry lists cannot be opened.
    ASSERT_EQ(std::rename("sub/P1.DAT", "sub/P9.DAT"), 0);
    int other = 0;
    EXPECT_EQ(open_file(&other, "SUB\\P9.DAT", kModeNormal), kNotRegistered);
    EXPECT_EQ(open_file(&other, "MISSING.DAT", kModeNormal), kNotRegistered);
}

TEST_F(FileTableTest, PathsMatchWhateverTheCaseOnDiskAndDrivesMap) {
    std::filesystem::create_directory("Data");
    make_and_open("DATA\\P3.DAT");
    close_all_files();
    init_file_table();
    setenv("PELLMARK_DRIVE_D", dir_.path().c_str(), 1);
    int h = 0;
    EXPECT_EQ(open_file(&h, "d:\\data\\p3.dat", kModeNormal), 0);
    unsetenv("PELLMARK_DRIVE_D");
}

TEST_F(FileTableTest, APathLongerThanTheLayerHoldsIsRefusedNotCut) {
    // Cut to 67 characters this would name another file, and a cut registry
    // name would go looking for its own registry.
    const std::string dir(60, 'D');
    std::filesystem::create_directory(dir);
    const std::string path = dir + "\\P1.DAT";
    EXPECT_EQ(create_file(path.c_str(), 10, 50, 50), recman::kInvalidFileName);
    int h = 0;
    EXPECT_EQ(open_file(&h, path.c_str(), kModeNormal), recman::kInvalidFileName);
    // The name fits, its registry's does not.
    const std::string fits = dir + "\\P.DAT";
    EXPECT_EQ(open_file(&h, fits.c_str(), kModeNormal), recman::kInvalidFileName);
}

TEST_F(FileTableTest, HandleStatuses) {
    EXPECT_EQ(close_file(2), kBadCloseHandle);
    EXPECT_EQ(close_file(20), kBadCloseHandle);
    EXPECT_EQ(close_file(12), kNoSlot);
    char buf[64];
    EXPECT_EQ(read_record(20, "A", buf), kBadHandle);
    EXPECT_EQ(write_record(2, "A", buf, sizeof buf), kBadHandle);
    EXPECT_EQ(start_read(20, 0, "A"), kBadHandle);
    EXPECT_EQ(read_forward(20, 0, buf), kBadHandle);
}

TEST_F(FileTableTest, TheEighteenthOpenFileFindsNoSlot) {
    // The registry holds slot 3; sixteen more fill the table.
    for (int i = 0; i < 16; ++i) make_and_open(("F" + std::to_string(i) + ".DAT").c_str());
    ASSERT_EQ(create_file("LAST.DAT", 10, 50, 50), 0);
    int h = 0;
    EXPECT_EQ(open_file(&h, "LAST.DAT", kModeNormal), kNoSlot);
}

TEST_F(FileTableTest, ReadsCopyByTheRecordsOwnLengthWord) {
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    put(h, "0000000001", 100);
    std::vector<unsigned char> buf(5290, 0xEE);
    ASSERT_EQ(read_record(h, "0000000001", buf.data()), 0);
    EXPECT_EQ(buf[99], 'x');
    EXPECT_EQ(buf[100], 0xEE);
    // A missing key leaves the buffer as it was.
    std::vector<unsigned char> before = buf;
    EXPECT_EQ(read_record(h, "0000000009", buf.data()), recman::kKeyNotFound);
    EXPECT_EQ(buf, before);
    // Without a buffer only existence is tested.
    EXPECT_EQ(read_record(h, "0000000001", nullptr), 0);
    // A caller's smaller buffer is never overrun.
    unsigned char small[50];
    EXPECT_EQ(read_record(h, "0000000001", small, sizeof small), recman::kDataBufferTooShort);
}

TEST_F(FileTableTest, AShortRecordIsSentAtTheFixedLength) {
    const int h = make_and_open("FIX.DAT", 10, 200, 80);
    put(h, "K1", 30);
    // Ask the engine directly what length it stored.
    FileControlBlock* fcb = file_block(h);
    std::vector<unsigned char> buf(200);
    unsigned char key[256] = {'K', '1'};
    uint16_t len = 200;
    ASSERT_EQ(call_record_manager(recman::kGetEqual, fcb->position_block, buf.data(), &len, key, 0), 0);
    EXPECT_EQ(len, 84);  // variable file: the registered fixed part is 80 + 4
}

TEST_F(FileTableTest, ADamagedLengthWordIsReportedNotCopied) {
    const int h = make_and_open("BAD.DAT", 10, 200, 50);
    auto r = make_record("K1", 60);
    ASSERT_EQ(write_record(h, "K1", r.data(), r.size()), 0);
    // Rewrite the stored record with a length word beyond the file's maximum.
    FileControlBlock* fcb = file_block(h);
    unsigned char key[256] = {'K', '1'};
    std::vector<unsigned char> buf(200);
    uint16_t len = 200;
    ASSERT_EQ(call_record_manager(recman::kGetEqual, fcb->position_block, buf.data(), &len, key, 0), 0);
    buf[0] = 0xFF;
    buf[1] = 0x7F;
    ASSERT_EQ(call_record_manager(recman::kUpdate, fcb->position_block, buf.data(), &len, key, 0), 0);
    std::vector<unsigned char> out(200, 0xEE);
    EXPECT_EQ(read_record(h, "K1", out.data()), kDamagedRecord);
    EXPECT_EQ(out[0], 0xEE);
    ASSERT_EQ(start_read(h, 0, ""), recman::kKeyNotFound);
    EXPECT_EQ(read_forward(h, 0, out.data()), kDamagedRecord);
}

// A write sends the record by its own length word, but never reads past
// the caller's buffer nor stores more than the file takes; the sample
// builder may still store a damaged length word on purpose.
TEST_F(FileTableTest, WritesAreBoundedByTheBufferAndTheFile) {
    const int h = make_and_open("BOUND.DAT", 10, 200, 50);
    struct Case {
        uint16_t word;
        size_t buffer;
        int16_t status;
    } cases[] = {
        {9999, 600, kDamagedRecord},   // the length word claims more than the buffer holds
        {1, 600, kDamagedRecord},
        {0, 600, kDamagedRecord},
        {250, 600, recman::kDataBufferTooShort},   // more than the file's maximum
        {200, 200, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> r = make_record("K" + std::to_string(c.word), static_cast<uint16_t>(c.buffer));
        r[0] = static_cast<unsigned char>(c.word & 0xFF);
        r[1] = static_cast<unsigned char>(c.word >> 8);
        const std::string key = "K" + std::to_string(c.word);
        EXPECT_EQ(write_record(h, key.c_str(), r.data(), r.size()), c.status) << c.word;
        std::vector<unsigned char> out(200);
        EXPECT_EQ(read_record(h, key.c_str(), out.data()) == 0, c.status == 0) << c.word;
    }
    // Stored as they are: a damaged word, below 2 included, reads as damaged.
    for (uint16_t word : {uint16_t{9999}, uint16_t{1}}) {
        std::vector<unsigned char> r = make_record("D" + std::to_string(word), 60);
        r[0] = static_cast<unsigned char>(word & 0xFF);
        r[1] = static_cast<unsigned char>(word >> 8);
        const std::string key = "D" + std::to_string(word);
        ASSERT_EQ(write_record_bytes(h, key.c_str(), r.data(), r.size()), 0) << word;
        std::vector<unsigned char> out(200);
        EXPECT_EQ(read_record(h, key.c_str(), out.data()), kDamagedRecord) << word;
    }
    std::vector<unsigned char> too_long(201, 'x');
    EXPECT_EQ(write_record_bytes(h, "LONG", too_long.data(), too_long.size()), recman::kDataBufferTooShort);
}

TEST_F(FileTableTest, ReadOnlyHandlesRefuseChanges) {
    make_and_open("RO.DAT");
    close_all_files();
    init_file_table();
    int h = 0;
    ASSERT_EQ(open_file(&h, "RO.DAT", kModeReadOnly), 0);
    auto r = make_record("K1", 60);
    EXPECT_EQ(write_record(h, "K1", r.data(), r.size()), kReadOnlyHandle);
    EXPECT_EQ(delete_record(h, "K1"), kReadOnlyHandle);
}

TEST_F(FileTableTest, WalksForwardBackwardAndFromAnAbsentKey) {
    const int h = make_and_open("W.DAT");
    for (const char* k : {"B", "D", "F", "H"}) put(h, k);
    std::vector<unsigned char> buf(200);
    EXPECT_EQ(start_read(h, 0, "C"), recman::kKeyNotFound);
    std::string seen;
    while (read_forward(h, 0, buf.data()) == 0) seen += key_of(buf.data());
    EXPECT_EQ(seen, "DFH");
    char key[16] = {};
    EXPECT_EQ(read_key(h, key), 0);
    EXPECT_EQ(static_cast<unsigned char>(key[0]), 0xFF);

    seen.clear();
    ASSERT_EQ(start_read(h, 0, "E"), recman::kKeyNotFound);
    while (read_backward(h, 0, buf.data()) == 0) seen += key_of(buf.data());
    EXPECT_EQ(seen, "DB");
}

TEST_F(FileTableTest, AWalkGoesOnFromTheRecordThatAReadInBetweenRead) {
    const int h = make_and_open("W.DAT");
    for (const char* k : {"A", "B", "C", "D", "E"}) put(h, k);
    std::vector<unsigned char> buf(200);
    start_read(h, 0, "A");
    ASSERT_EQ(read_forward(h, 0, buf.data()), 0);
    EXPECT_EQ(key_of(buf.data()), "A");
    ASSERT_EQ(read_record(h, "C", buf.data()), 0);
    ASSERT_EQ(read_forward(h, 0, buf.data()), 0);
    EXPECT_EQ(key_of(buf.data()), "D");
    // A write of another record in between does not move the walk.
    put(h, "AA");
    ASSERT_EQ(read_forward(h, 0, buf.data()), 0);
    EXPECT_EQ(key_of(buf.data()), "E");
}

// Another position block on the file (as another station would) deletes
// the record the walk stands on and adds one just after it: the walk goes
// on from where it stood, to the new record, then past the deleted one's
// place.
TEST_F(FileTableTest, AWalkGoesOnPastItsRecordWhenAnotherStationDeletesIt) {
    const int h = make_and_open("W.DAT");
    for (const char* k : {"A", "B", "C", "D"}) put(h, k);
    rmtest::Handle other;
    ASSERT_EQ(other.open("W.DAT"), 0);
    auto erase = [&other](const char* key) {
        std::vector<unsigned char> r(200);
        other.set_key(std::string(key) + std::string(10 - std::strlen(key), '\0'));
        int16_t st = other.call(recman::kGetEqual, r.data(), static_cast<uint16_t>(r.size()), 0);
        return st != 0 ? st : other.call(recman::kDelete, nullptr, 0, 0);
    };
    std::vector<unsigned char> buf(200);
    start_read(h, 0, "A");
    std::string seen;
    for (int i = 0; i < 2 && read_forward(h, 0, buf.data()) == 0; ++i) seen += key_of(buf.data());
    ASSERT_EQ(seen, "AB");
    ASSERT_EQ(erase("B"), 0);
    auto bb = make_record("BB", 60);
    ASSERT_EQ(other.call(recman::kInsert, bb.data(), static_cast<uint16_t>(bb.size()), 0), 0);
    ASSERT_EQ(erase("C"), 0);
    int16_t st;
    while ((st = read_forward(h, 0, buf.data())) == 0) seen += key_of(buf.data());
    EXPECT_EQ(st, recman::kEndOfFile);
    EXPECT_EQ(seen, "ABBBD");
    other.close();
}

TEST_F(FileTableTest, AWalkThroughASortFileReadsTheDataInSortOrder) {
    const int data = make_and_open("P1.DAT", 10, 5290, 406);
    for (const char* k : {"0000000001", "0000000002", "0000000003"}) put(data, k, 420);
    char sort_path[] = "ANNP8.SRT";
    ASSERT_EQ(create_file(sort_path, 20, 0, 0), 0);
    int sort = 0;
    ASSERT_EQ(open_file(&sort, sort_path, kModeAccelerated), 0);
    EXPECT_EQ(file_block(sort)->max_record_length, 25);
    // Entries sort in the reverse of the data's key order.
    const char* sort_keys[] = {"ZULU", "MIKE", "ALFA"};
    const char* ids[] = {"0000000001", "0000000002", "0000000003"};
    for (int i = 0; i < 3; ++i) {
        std::vector<unsigned char> buf(5290);
        ASSERT_EQ(read_record(data, ids[i], buf.data()), 0);
        char key[20] = {};
        std::memcpy(key, sort_keys[i], std::strlen(sort_keys[i]));
        ASSERT_EQ(add_sort_entry(data, sort, key), 0);
    }
    std::vector<unsigned char> buf(5290);
    ASSERT_EQ(start_read(sort, 0, ""), recman::kKeyNotFound);
    std::string seen;
    bool read_between = false;
    while (read_forward(data, sort, buf.data()) == 0) {
        seen += key_of(buf.data()).substr(9);
        if (!read_between) {
            // Reads on the data file do not disturb the walk of the sort file.
            std::vector<unsigned char> other(5290);
            ASSERT_EQ(read_record(data, "0000000003", other.data()), 0);
            read_between = true;
        }
    }
    EXPECT_EQ(seen, "321");
}

TEST(CreateShape, PageSizeAndRecordLengthFollowTheRule) {
    struct Case {
        const char* path;
        uint16_t key, max, fixed;
        uint16_t record_length, page_size;
    };
    const Case cases[] = {
        {"ANNP8.SRT", 20, 0, 0, 25, 3584},   // sort file: key + 5; (3584-6) % 25 is least
        {"BIG.DAT", 100, 200, 200, 200, 1024},  // 8 keys of 100 do not fit 512
        {"P1.DAT", 10, 5290, 406, 410, 3072},   // variable: 2560, then 512 more for the maximum
        {"X.DAT", 12, 64, 64, 64, 512},         // ties go to the smallest page
        {"XP1.DAT", 12, 64, 64, 64, 512},       // only P1.DAT itself gets the larger page
        {"P1.DAT\\X.DAT", 12, 64, 64, 64, 512}, // a directory's name does not count
        {"D:P2.DAT", 12, 64, 64, 64, 1024},
        {"SUB\\PX.TMP", 12, 64, 64, 64, 1024},
    };
    for (const Case& c : cases) {
        CreateShape s = create_shape(c.path, c.key, c.max, c.fixed);
        EXPECT_EQ(s.record_length, c.record_length) << c.path;
        EXPECT_EQ(s.page_size, c.page_size) << c.path;
        EXPECT_LE(s.page_size, 4096) << c.path;
        EXPECT_GE(s.page_size / c.key, 8) << c.path;
    }
    EXPECT_GE(create_shape("SMALL\\P2.DAT", 10, 64, 64).page_size, 1024);
}

TEST_F(FileTableTest, ASortFileKeepsItsKeyAfterTheAddress) {
    ASSERT_EQ(create_file("S.SRT", 20, 0, 0), 0);
    int h = 0;
    ASSERT_EQ(open_file(&h, "S.SRT", kModeNormal), 0);
    std::vector<unsigned char> stat(1024);
    uint16_t len = 1024;
    unsigned char key[256] = {};
    ASSERT_EQ(call_record_manager(recman::kStat, file_block(h)->position_block, stat.data(), &len, key, 0), 0);
    recman::FileSpec fs;
    recman::KeySpec ks;
    std::memcpy(&fs, stat.data(), sizeof fs);
    std::memcpy(&ks, stat.data() + sizeof fs, sizeof ks);
    EXPECT_EQ(fs.record_length, 25);
    EXPECT_EQ(ks.position, 5);  // byte 4 counted from 0
    EXPECT_EQ(ks.length, 20);
}

TEST_F(FileTableTest, CreateNeedsTheCollatingSequenceExceptForBinaryFiles) {
    std::remove("UPPER.ALT");
    EXPECT_EQ(create_file("NEW.DAT", 10, 50, 50), kNoCollatingFile);
    EXPECT_EQ(create_file("DDB.SYS", 10, 50, 50), 0);
}

// The dictionary, code and parameter files are told by their own names: a
// file in a directory named CODES still compares its keys through UPPER.ALT.
TEST_F(FileTableTest, OnlyTheFilesOwnNameDecidesItsCollation) {
    std::filesystem::create_directory("codes");
    struct Case {
        const char* path;
        bool alternate;
    } cases[] = {
        {"CODES\\NAMES.DAT", true}, {"CODES\\CODES.SYS", false}, {"PARM.SYS", false}, {"DDB.SYS", false}, {"NAMES.DAT", true},
    };
    for (const Case& c : cases) {
        int h = make_and_open(c.path);
        put(h, "abc");
        std::vector<unsigned char> buf(200);
        // Through UPPER.ALT "ABC" is the key "abc" was stored under.
        EXPECT_EQ(read_record(h, "ABC", buf.data()) == 0, c.alternate) << c.path;
        close_file(h);
    }
}

TEST_F(FileTableTest, RecordManagerNotLoadedAnswers20AndLeavesTheLength) {
    recman::set_handler_present(false);
    uint16_t len = 1234;
    unsigned char pos[kPositionBlockSize] = {};
    EXPECT_EQ(call_record_manager(recman::kStat, pos, nullptr, &len, nullptr, 0), 20);
    EXPECT_EQ(len, 1234);
    recman::set_handler_present(true);
}

class LockTest : public FileTableTest {
protected:
    void SetUp() override {
        FileTableTest::SetUp();
        init_file_table(2);
    }
};

TEST_F(LockTest, APlaceholderIsUnseenByItsStationUntilWrittenAndGoesAtUnlock) {
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    put(h, "0000000001", 420);
    std::vector<unsigned char> buf(5290);
    ASSERT_EQ(lock_name(h, "0000000007"), 0);
    EXPECT_TRUE(file_block(h)->placeholder_inserted);
    EXPECT_EQ(read_record(h, "0000000007", buf.data()), recman::kKeyNotFound);
    // Other keys read as usual, and deleting another key keeps the placeholder.
    EXPECT_EQ(read_record(h, "0000000001", buf.data()), 0);
    put(h, "0000000002", 420);
    ASSERT_EQ(delete_record(h, "0000000002"), 0);
    EXPECT_TRUE(file_block(h)->placeholder_inserted);
    ASSERT_EQ(unlock_name(h, "0000000007"), 0);
    EXPECT_EQ(read_record(h, "0000000007", buf.data()), recman::kKeyNotFound);

    // Written under the lock, the placeholder becomes the real record.
    ASSERT_EQ(lock_name(h, "0000000008"), 0);
    put(h, "0000000008", 420);
    EXPECT_FALSE(file_block(h)->placeholder_inserted);
    ASSERT_EQ(unlock_name(h, "0000000008"), 0);
    EXPECT_EQ(read_record(h, "0000000008", buf.data()), 0);
}

TEST_F(LockTest, SingleUserModeTakesNoLocks) {
    init_file_table(1);
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    EXPECT_EQ(lock_name(h, "0000000007"), 0);
    EXPECT_FALSE(file_block(h)->lock_held);
    std::vector<unsigned char> buf(5290);
    EXPECT_EQ(read_record(h, "0000000007", buf.data()), recman::kKeyNotFound);
}

// A second station in a child process: it locks a record and waits; the
// parent then sees 84 and can still read the record.
TEST_F(LockTest, ARecordLockedByAnotherStationIs84) {
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    put(h, "0000000001", 420);
    int to_parent[2], to_child[2];
    ASSERT_EQ(pipe(to_parent), 0);
    ASSERT_EQ(pipe(to_child), 0);
    pid_t child = fork();
    if (child == 0) {
        init_file_table(2);
        int ch = 0;
        int st = open_file(&ch, "P1.DAT", kModeNormal);
        if (st == 0) st = lock_name(ch, "0000000001");
        if (st == 0) st = lock_name(ch, "0000000005");  // a second lock ends the first
        char c = static_cast<char>(st);
        (void)!write(to_parent[1], &c, 1);
        (void)!read(to_child[0], &c, 1);
        _exit(0);
    }
    char c = 1;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    ASSERT_EQ(c, 0);
    std::vector<unsigned char> buf(5290);
    EXPECT_EQ(lock_name(h, "0000000005"), recman::kRecordLocked);
    // The other station's placeholder is a record to this one.
    EXPECT_EQ(read_record(h, "0000000005", buf.data()), 0);
    EXPECT_EQ(read_record(h, "0000000001", buf.data()), 0);
    ASSERT_EQ(stat_file(h), 0);
    EXPECT_EQ(file_block(h)->record_count, 2u);
    (void)!write(to_child[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    // The lock went with the process; the next station to meet its
    // placeholder removes it, and real records stay.
    EXPECT_EQ(read_record(h, "0000000005", buf.data()), recman::kKeyNotFound);
    ASSERT_EQ(stat_file(h), 0);
    EXPECT_EQ(file_block(h)->record_count, 1u);
    EXPECT_EQ(read_record(h, "0000000001", buf.data()), 0);
    EXPECT_EQ(lock_name(h, "0000000005"), 0);
    EXPECT_EQ(unlock_name(h, "0000000005"), 0);
}

// The stand-in station: holds one record's lock, letting go when told or
// after hold_ms.
class LockHolder {
public:
    LockHolder(const char* file, const char* key, long hold_ms) {
        std::filesystem::remove("HELD");
        std::filesystem::remove("GO");
        pid_ = fork();
        if (pid_ == 0) {
            const std::string program = program_path("record_lock_holder");
            const std::string ms = std::to_string(hold_ms);
            execl(program.c_str(), program.c_str(), file, key, "HELD", "GO", ms.c_str(), static_cast<char*>(nullptr));
            _exit(91);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists("HELD"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool holding() const { return std::filesystem::exists("HELD"); }
    ~LockHolder() {
        write_file("GO", "");
        int status = 0;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
};

int64_t g_fake_ms = 0;
int64_t fake_clock() { return g_fake_ms; }
void fake_sleep(int64_t ms) { g_fake_ms += ms; }

TEST_F(LockTest, AWaitingLockTakesARecordLetGoWithinTheWaitAndGives84AfterIt) {
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    put(h, "0000000001", 420);
    {
        LockHolder other("P1.DAT", "0000000001", 300);   // lets go well within the wait
        ASSERT_TRUE(other.holding());
        EXPECT_EQ(lock_name(h, "0000000001"), recman::kRecordLocked);
        EXPECT_EQ(lock_name_and_wait(h, "0000000001"), 0);
        EXPECT_EQ(unlock_name(h, "0000000001"), 0);
    }
    {
        LockHolder other("P1.DAT", "0000000001", 60000);
        ASSERT_TRUE(other.holding());
        // The wait runs on this program's clock: five seconds pass at once.
        set_monotonic_source(fake_clock, fake_sleep);
        EXPECT_EQ(lock_name_and_wait(h, "0000000001"), recman::kRecordLocked);
        EXPECT_GE(g_fake_ms, 5000);
        set_monotonic_source(nullptr);
    }
}

// The test of another station's hold, in either mode: it leaves the one
// lock this handle keeps as it was, and locks nothing itself.
TEST_F(LockTest, TheTestOfAHoldElsewhereKeepsThisHandlesLockAndTakesNone) {
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    put(h, "0000000001", 420);
    put(h, "0000000002", 420);
    LockHolder other("P1.DAT", "0000000002", 60000);
    ASSERT_TRUE(other.holding());
    ASSERT_EQ(lock_name(h, "0000000001"), 0);
    EXPECT_EQ(test_record_lock(h, "0000000001"), 0);   // this handle's own
    EXPECT_EQ(test_record_lock(h, "0000000002"), recman::kRecordLocked);
    EXPECT_EQ(test_record_lock(h, "0000000009"), recman::kKeyNotFound);
    EXPECT_TRUE(file_block(h)->lock_held);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file_block(h)->lock_key), 10), "0000000001");
    // Single-user mode takes no locks of its own, and still sees the hold.
    close_all_files();
    init_file_table(1);
    int again = 0;
    ASSERT_EQ(open_file(&again, "P1.DAT", kModeNormal), 0);
    EXPECT_EQ(test_record_lock(again, "0000000002"), recman::kRecordLocked);
    EXPECT_EQ(test_record_lock(again, "0000000001"), 0);
    EXPECT_FALSE(file_block(again)->lock_held);
}

// A walk meets a dead station's placeholder between two records: it is
// removed, and the walk goes on to the next record.
TEST_F(LockTest, AWalkRemovesADeadStationsPlaceholderAndGoesOn) {
    const int h = make_and_open("P1.DAT", 10, 5290, 406);
    put(h, "0000000001", 420);
    put(h, "0000000003", 420);
    close_all_files();
    pid_t child = fork();
    if (child == 0) {
        init_file_table(2);
        int ch = 0;
        if (open_file(&ch, "P1.DAT", kModeNormal) != 0 || lock_name(ch, "0000000002") != 0) _exit(1);
        _exit(0);   // ends without writing or unlocking: the placeholder stays
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    init_file_table(2);
    int again = 0;
    ASSERT_EQ(open_file(&again, "P1.DAT", kModeNormal), 0);
    EXPECT_EQ(file_block(again)->record_count, 3u);
    std::vector<unsigned char> buf(5290);
    std::string seen;
    ASSERT_EQ(start_read(again, 0, ""), recman::kKeyNotFound);
    while (read_forward(again, 0, buf.data()) == 0) seen += key_of(buf.data()).back();
    EXPECT_EQ(seen, "13");
    ASSERT_EQ(stat_file(again), 0);
    EXPECT_EQ(file_block(again)->record_count, 2u);
}

}  // namespace
