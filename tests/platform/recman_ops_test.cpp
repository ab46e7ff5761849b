// The record-manager engine within one process: operations, statuses, key
// order and translation, positioning, locks between position blocks, stop,
// version and the presence flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "platform/clock/clock.h"
#include "tests/platform/recman_client.h"
#include "tests/support/temp_dir.h"

using namespace recman;
using rmtest::Handle;

namespace {

#pragma pack(push, 1)
// Drives the record-manager engine through Handle calls and compares its answers with expected
// lists or with a sorted model kept in memory. The fixture creates and opens T.DAT with three key
// paths for each test; its helpers fill the key or data buffer, make the call and leave the record
// in got. Position, locks and step filter belong to one handle, so tests open a second handle on
// the same file to act as another program. Stop, the presence flag and the clock source act on the
// whole process, and a test that changes them sets them back before it ends.
struct Rec {
    uint16_t length;
    char name[8];        // key 0: unique, folded through the sequence
    int32_t number;      // key 1: signed integer, duplicates
    uint16_t level;      // key 2, second segment: unsigned binary
    char code[4];        // key 2, first segment
    char payload[20];
};
#pragma pack(pop)
// The key specifications give byte positions counted from 1, so the layout must stay packed:
// length at offset 0, name at 2, number at 10, level at 14, code at 16 and payload at 20, together
// 40 bytes.
static_assert(sizeof(Rec) == 40);

// Builds a full fixed-length record. The name is padded with blanks because key 0 covers all 8
// bytes, while a short code or payload is filled up with zeros. Longer text is cut to its field.
Rec make(const std::string& name, int32_t number = 0, uint16_t level = 0, const std::string& code = "AAAA",
         const std::string& payload = "") {
    Rec r{};
    r.length = sizeof r;
    std::memset(r.name, ' ', sizeof r.name);
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
    r.number = number;
    r.level = level;
    std::memcpy(r.code, code.data(), std::min(code.size(), sizeof r.code));
    std::memcpy(r.payload, payload.data(), std::min(payload.size(), sizeof r.payload));
    return r;
}

std::string name_of(const Rec& r) {
    std::string s(r.name, sizeof r.name);
    // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // result is an empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Gives the 8 key bytes as make() stores them, so "A" becomes A and seven blanks. A search with a
// shorter key would compare zeros from the cleared key buffer against the record's blanks and
// miss. A longer name is cut to 8.
std::string padded(const std::string& name) {
    std::string s = name;
    s.resize(8, ' ');
    return s;
}

// Positions are struct offsets plus one: name at offset 2 gives 3, number at 10 gives 11. Path 2
// takes code (17) before level (15), so the key order differs from the order in the record. Path 0
// has no duplicates flag and is therefore unique.
std::vector<uint8_t> contact_spec(uint16_t file_flags = 0) {
    static const std::vector<uint8_t> table = rmtest::upper_table();
    return rmtest::file_spec(sizeof(Rec),
                             {{{3, 8, kKeyAlternate}},
                              {{11, 4, kKeyDuplicates | kKeyModifiable, kTypeInteger}},
                              {{17, 4, kKeyDuplicates}, {15, 2, kKeyDuplicates, kTypeUnsignedBinary}}},
                             table.data(), file_flags);
}

class RecmanTest : public ::testing::Test {
protected:
    // Create leaves the handle's position block free, so the open that follows can use the same
    // one.
    void SetUp() override { ASSERT_EQ(h.create("T.DAT", contact_spec()), 0); ASSERT_EQ(h.open("T.DAT"), 0); }
    void TearDown() override {
        Handle any;
        // A reset from a handle that never opened anything closes the files of every handle in
        // this process. Tests may therefore end with files open, and the count checked next shows
        // that none is left over for the following test.
        any.call(kReset, nullptr, 0, 0);
        EXPECT_EQ(open_file_count(), 0);
    }
    // Takes the record by value because the call wants a writable data buffer; the caller's record
    // stays as it was.
    int16_t insert(Handle& x, Rec r, int key = 0) { return x.call(kInsert, &r, sizeof r, key); }
    int16_t insert(Rec r) { return insert(h, r); }
    // A get by key bytes (or none for first/last/next/previous).
    int16_t get(Handle& x, uint16_t op, int key_number, const void* key = nullptr, size_t key_length = 0) {
        // Without key bytes the buffer is left alone, which suits the calls that go on from a
        // position. With them the rest of the buffer is cleared, so nothing of a longer earlier
        // key remains behind the new one.
        if (key) {
            std::memset(x.key, 0, sizeof x.key);
            std::memcpy(x.key, key, key_length);
        }
        // Cleared before each call, so that after a failed get a check on got cannot pass on the
        // record of the call before.
        got = Rec{};
        return x.call(op, &got, sizeof got, key_number);
    }
    // Goes through the fixture's own handle h on key 0; a second handle needs get() with the key
    // spelled out.
    int16_t get_name(uint16_t op, const std::string& name) { return get(h, op, 0, padded(name).data(), 8); }
    // Get direct: the address goes in the first bytes of the data buffer.
    int16_t direct(Handle& x, uint32_t address, int key_number) {
        got = Rec{};
        // The address must go in after got is cleared, since the same buffer carries the address
        // in and the record out.
        std::memcpy(&got, &address, sizeof address);
        return x.call(kGetDirect, &got, sizeof got, key_number);
    }
    // Names along a key path, forward or backward.
    std::vector<std::string> walk(Handle& x, int key_number, bool forward = true) {
        // Any status but 0 ends the walk, so an error in the middle shows as a list that is too
        // short. The last get has blanked got by then, so a test must read got before it walks.
        std::vector<std::string> names;
        for (int16_t st = get(x, forward ? kGetFirst : kGetLast, key_number); st == 0;
             st = get(x, forward ? kGetNext : kGetPrevious, key_number))
            names.push_back(name_of(got));
        return names;
    }

    // Declared before h, so the directory is set up first and goes away last.
    TempDir dir;
    Handle h;
    // Shared by get(), direct() and walk() on every handle, so a get on a second handle overwrites
    // what h had read.
    Rec got{};
};

// Runs a table of wrong calls in order on one open, empty file. The cases for a missing position
// hold because no earlier case reads a record successfully through h; a case added before them
// must keep it that way.
TEST_F(RecmanTest, StatusesOfFaultyCalls) {
    write_file("PLAIN.TXT", "not a record manager file");
    Handle never;
    Rec r = make("A");
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        int16_t expected;
    } cases[] = {
        {"get on a block never opened", [&] { return get(never, kGetFirst, 0); }, kFileNotOpen},
        {"close of a block never opened", [&] { return never.close(); }, kFileNotOpen},
        {"open of a missing file", [&] { Handle x; return x.open("MISSING.DAT"); }, kFileNotFound},
        {"open of a plain file", [&] { Handle x; return x.open("PLAIN.TXT"); }, kNotRecordManagerFile},
        {"open on a block in use", [&] { return h.open("T.DAT"); }, kPositionBlockInUse},
        {"key path beyond the file's", [&] { return get(h, kGetFirst, 3); }, kInvalidKeyNumber},
        {"get next without a position", [&] { return get(h, kGetNext, 0); }, kInvalidPositioning},
        {"update without a current record", [&] { return h.call(kUpdate, &r, sizeof r, 0); }, kInvalidPositioning},
        {"insert shorter than the record", [&] { return h.call(kInsert, &r, 20, 0); }, kDataBufferTooShort},
        {"insert longer than a fixed record", [&] {
             unsigned char big[64] = {};
             // The record is valid apart from its length, so 64 bytes against the fixed 40 is the
             // only thing left to refuse.
             std::memcpy(big, &r, sizeof r);
             return h.call(kInsert, big, sizeof big, 0);
         }, kDataBufferTooShort},
        {"unknown operation", [&] { return h.call(99, nullptr, 0, 0); }, kInvalidOperation},
        {"lock bias on an insert", [&] { return h.call(kInsert + kSingleNoWaitLock, &r, sizeof r, 0); },
         kInvalidOperation},
        {"get direct of address 0", [&] { uint32_t a = 0; return h.call(kGetDirect, &a, 4, 0); },
         kInvalidRecordAddress},
    };
    // EXPECT rather than ASSERT lets the later cases run after one fails, and the text names the
    // case.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    uint32_t count = 0;
    unsigned char buf[1024];
    ASSERT_EQ(h.call(kStat, buf, sizeof buf, 0), 0);
    // The stat answer holds the record count as 4 bytes at offset 6. memcpy reads it without
    // regard to alignment.
    std::memcpy(&count, buf + 6, 4);
    EXPECT_EQ(count, 0u) << "no faulty call stored anything";
}

TEST_F(RecmanTest, ReadOnlyOpenRefusesWrites) {
    ASSERT_EQ(insert(make("ALPHA")), 0);
    Handle ro;
    // Open mode -2 is the read-only one. The handle h keeps its normal open on the same file, so
    // the contents can be checked through it afterwards.
    ASSERT_EQ(ro.open("T.DAT", -2), 0);
    EXPECT_NE(insert(ro, make("BETA")), 0);
    // The update and the delete need a current record. Without this get they would be refused for
    // lack of a position, and the test would pass without having tried the read-only mode.
    ASSERT_EQ(get(ro, kGetEqual, 0, padded("ALPHA").data(), 8), 0);
    Rec changed = make("ALPHA", 5);
    EXPECT_NE(ro.call(kUpdate, &changed, sizeof changed, 0), 0);
    EXPECT_NE(ro.call(kDelete, nullptr, 0, 0), 0);
    EXPECT_EQ(walk(h, 0), std::vector<std::string>{"ALPHA"});
    ASSERT_EQ(get(h, kGetEqual, 0, padded("ALPHA").data(), 8), 0);
    // The record was stored with number 0 and the refused update carried 5, so 0 shows that
    // nothing got through. The unary plus copies the packed field, so the macro's reference is
    // bound to an ordinary int.
    EXPECT_EQ(+got.number, 0);
}

// Stores smith with number 1 and then tries SMITH and Smith. All three fold to the same 8 bytes,
// so the later two are refused. The search for SMITH finds number 1, the first record, and the key
// buffer comes back in the stored lower case.
TEST_F(RecmanTest, UniquenessIsJudgedOnCollatedBytes) {
    ASSERT_EQ(insert(make("smith", 1)), 0);
    EXPECT_EQ(insert(make("SMITH", 2)), kDuplicateKey);
    EXPECT_EQ(insert(make("Smith", 3)), kDuplicateKey);
    ASSERT_EQ(insert(make("Jones", 4)), 0);
    ASSERT_EQ(get_name(kGetEqual, "SMITH"), 0);
    EXPECT_EQ(+got.number, 1);
    EXPECT_EQ(h.key_text(8), padded("smith")) << "the key buffer holds the record's own bytes";
    // Folded order: Jones before smith whatever the case.
    EXPECT_EQ(walk(h, 0), (std::vector<std::string>{"Jones", "smith"}));
}

TEST_F(RecmanTest, DuplicatesKeepInsertionOrderAndGetDirectStepsOnFromThere) {
    for (const char* n : {"D1", "D2", "D3", "D4", "D5"}) ASSERT_EQ(insert(make(n, 7)), 0);
    // LOW goes in after the five duplicates, yet must come first on path 1: -1 sorts below 7 when
    // the key is compared as a signed integer.
    ASSERT_EQ(insert(make("LOW", -1)), 0);
    ASSERT_EQ(insert(make("HIGH", 8)), 0);
    EXPECT_EQ(walk(h, 1), (std::vector<std::string>{"LOW", "D1", "D2", "D3", "D4", "D5", "HIGH"}));
    EXPECT_EQ(walk(h, 1, false), (std::vector<std::string>{"HIGH", "D5", "D4", "D3", "D2", "D1", "LOW"}));

    ASSERT_EQ(get_name(kGetEqual, "D3"), 0);
    // An address belongs to the record and not to the handle, so the one taken through h can be
    // used by the other handle below.
    uint32_t d3 = h.position_of();
    ASSERT_NE(d3, 0u);
    Handle other;
    ASSERT_EQ(other.open("T.DAT"), 0);
    for (bool forward : {true, false}) {
        // Repeated for both directions, because the next or previous call has moved the position
        // away from D3. Key number 1 makes the following call go on among the duplicates of number
        // 7, to D4 or D2.
        ASSERT_EQ(direct(other, d3, 1), 0);
        EXPECT_EQ(name_of(got), "D3");
        int32_t number;
        // The key buffer is a byte array, so the integer is copied out instead of being read
        // through a cast pointer.
        std::memcpy(&number, other.key, 4);
        EXPECT_EQ(number, 7) << "get direct puts the path's key in the key buffer";
        Rec r{};
        ASSERT_EQ(other.call(forward ? kGetNext : kGetPrevious, &r, sizeof r, 1), 0);
        EXPECT_EQ(name_of(r), forward ? "D4" : "D2");
    }
    // Get equal on a duplicate path finds the first one inserted.
    int32_t seven = 7;
    // The position left on D2 or D4 has no part in this; a get equal searches afresh and lands on
    // D1.
    ASSERT_EQ(get(other, kGetEqual, 1, &seven, 4), 0);
    EXPECT_EQ(name_of(got), "D1");
}

TEST_F(RecmanTest, UpdateMayChangeKeysAndKeepsTheAddress) {
    ASSERT_EQ(insert(make("A", 1)), 0);
    ASSERT_EQ(insert(make("B", 2)), 0);
    ASSERT_EQ(insert(make("C", 3)), 0);
    ASSERT_EQ(get_name(kGetEqual, "A"), 0);
    const uint32_t a = h.position_of();
    // Changes the unique name and the number at once. A with 1 becomes Z with 9, which moves the
    // record from first to last on both paths, while its address a stays the same. Path 0 accepts
    // the change although its specification has no modifiable flag.
    Rec moved = make("Z", 9, 0, "AAAA", "grown");
    ASSERT_EQ(h.call(kUpdate, &moved, sizeof moved, 0), 0);
    EXPECT_EQ(h.position_of(), a);
    EXPECT_EQ(walk(h, 0), (std::vector<std::string>{"B", "C", "Z"}));
    EXPECT_EQ(walk(h, 1), (std::vector<std::string>{"B", "C", "Z"}));
    // The old address must lead to the new contents, payload included.
    ASSERT_EQ(direct(h, a, 0), 0);
    EXPECT_EQ(name_of(got), "Z");
    EXPECT_EQ(std::string(got.payload, 5), "grown");
    // An update onto another record's unique key is refused and changes nothing.
    ASSERT_EQ(get_name(kGetEqual, "B"), 0);
    // Keeps B's number 2 and changes just the name to C, so the unique path 0 is the one that can
    // refuse it.
    Rec clash = make("C", 2);
    EXPECT_EQ(h.call(kUpdate, &clash, sizeof clash, 0), kDuplicateKey);
    EXPECT_EQ(walk(h, 0), (std::vector<std::string>{"B", "C", "Z"}));
}

TEST_F(RecmanTest, DeletedAddressIsStaleAndNeverReused) {
    ASSERT_EQ(insert(make("A")), 0);
    ASSERT_EQ(insert(make("B")), 0);
    ASSERT_EQ(get_name(kGetEqual, "B"), 0);
    // Taken while the record is still current; after the delete it serves to show that the address
    // no longer leads anywhere.
    const uint32_t b = h.position_of();
    ASSERT_EQ(h.call(kDelete, nullptr, 0, 0), 0);
    EXPECT_EQ(direct(h, b, 0), kInvalidRecordAddress);
    ASSERT_EQ(insert(make("B")), 0);
    ASSERT_EQ(get_name(kGetEqual, "B"), 0);
    // The same name stored again gets a higher address than the deleted one, so an address a
    // caller has kept cannot come to mean a different record.
    EXPECT_GT(h.position_of(), b);
    // After a delete, next steps on from where the record was.
    ASSERT_EQ(insert(make("C")), 0);
    // Makes B current among A, B and C and then deletes it. The position stays in the gap, so next
    // gives C, and previous from C gives A.
    ASSERT_EQ(get_name(kGetEqual, "B"), 0);
    ASSERT_EQ(h.call(kDelete, nullptr, 0, 0), 0);
    ASSERT_EQ(get(h, kGetNext, 0), 0);
    EXPECT_EQ(name_of(got), "C");
    ASSERT_EQ(get(h, kGetPrevious, 0), 0);
    EXPECT_EQ(name_of(got), "A");
}

TEST_F(RecmanTest, ShortDataBufferGives22AndNeverOverruns) {
    ASSERT_EQ(insert(make("A")), 0);
    unsigned char buf[64];
    // The pattern marks bytes the engine has not touched. Of the 40-byte record at most 10 may
    // arrive, so everything from index 10 on must still read 0xEE.
    std::memset(buf, 0xEE, sizeof buf);
    h.set_key(padded("A"));
    EXPECT_EQ(h.call(kGetEqual, buf, 10, 0), kDataBufferTooShort);
    EXPECT_LE(h.length, 10);
    for (size_t i = 10; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xEE) << "byte " << i;
    // Too small for the FileSpec and the four KeySpecs that a full stat answer takes.
    unsigned char stat[20];
    EXPECT_EQ(h.call(kStat, stat, sizeof stat, 0), kDataBufferTooShort);
    // One byte short: the version answer is read in 5 bytes elsewhere in these tests.
    unsigned char version[4];
    EXPECT_EQ(h.call(kVersion, version, sizeof version, 0), kDataBufferTooShort);
}

// With M as the sole record, Q is not found, nothing lies above or below M, and nothing is at or
// after N. Each failed get must leave both the key buffer and the caller's data buffer as they
// were.
TEST_F(RecmanTest, FailedGetsLeaveTheKeyBuffer) {
    ASSERT_EQ(insert(make("M")), 0);
    for (auto [op, name, expected] : {std::tuple{kGetEqual, "Q", kKeyNotFound}, {kGetGreater, "M", kEndOfFile},
                                      {kGetLess, "M", kEndOfFile}, {kGetGreaterOrEqual, "N", kEndOfFile}}) {
        h.set_key(padded(name));
        // A recognisable record in the data buffer; if a failing get wrote there, the name would
        // change.
        Rec r = make("UNTOUCH");
        EXPECT_EQ(h.call(op, &r, sizeof r, 0), expected) << op;
        EXPECT_EQ(h.key_text(8), padded(name)) << op;
        EXPECT_EQ(name_of(r), "UNTOUCH") << op;
    }
    // A walk still starts at a key that is absent.
    ASSERT_EQ(insert(make("P")), 0);
    // The failed search still leaves a position in the gap between M and P, so the next call gives
    // P.
    ASSERT_EQ(get_name(kGetEqual, "N"), kKeyNotFound);
    ASSERT_EQ(get(h, kGetNext, 0), 0);
    EXPECT_EQ(name_of(got), "P");
    // O is absent too, and the nearest key at or below it is M.
    ASSERT_EQ(get_name(kGetLessOrEqual, "O"), 0);
    EXPECT_EQ(name_of(got), "M");
}

TEST_F(RecmanTest, KeyOnlyGetFillsOnlyTheKeyBuffer) {
    ASSERT_EQ(insert(make("abc", 42)), 0);
    h.set_key(padded("ABC"));
    unsigned char data[40];
    std::memset(data, 0x55, sizeof data);
    // The data length is 0 and the call still succeeds, because a key-only get has no record to
    // deliver. The key searched as ABC comes back as the stored abc, and the 0x55 in the data
    // shows that it was not written.
    ASSERT_EQ(h.call(kGetEqual + kKeyOnly, data, 0, 0), 0);
    EXPECT_EQ(h.key_text(8), padded("abc"));
    EXPECT_EQ(data[0], 0x55);
    h.set_key(padded("nothing"));
    EXPECT_EQ(h.call(kGetEqual + kKeyOnly, nullptr, 0, 0), kKeyNotFound);
}

// Each path's records in the order a sort on the values would give.
TEST_F(RecmanTest, NumbersSegmentsAndDescendingKeysSortByValue) {
    // The values are picked so that a plain byte comparison would fail. In little-endian storage
    // 256 begins with a zero byte and would sort before 5, and -1, with all bits set, would sort
    // last instead of just before 0.
    const int32_t numbers[] = {5, -3, 300, -70000, 0, 256, -1};
    const uint16_t levels[] = {1, 255, 256, 2, 65535, 0, 512};
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(insert(make("N" + std::to_string(i), numbers[i], levels[i], i % 2 ? "BBBB" : "AAAA")), 0);
    std::vector<int> by_number = {0, 1, 2, 3, 4, 5, 6};
    // Sorts indexes instead of values, since the names carry the index. By number this gives N3,
    // N1, N6, N4, N0, N5, N2, from -70000 up to 300.
    std::sort(by_number.begin(), by_number.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    std::vector<std::string> expected;
    for (int i : by_number) expected.push_back("N" + std::to_string(i));
    EXPECT_EQ(walk(h, 1), expected);
    std::vector<int> by_code = {0, 1, 2, 3, 4, 5, 6};
    // Odd indexes were stored with code BBBB and even ones with AAAA, so a % 2 stands for the
    // first segment and the level decides within it. The result is N0, N2, N6, N4, then N5, N3,
    // N1.
    std::sort(by_code.begin(), by_code.end(), [&](int a, int b) {
        return std::pair(a % 2, levels[a]) < std::pair(b % 2, levels[b]);
    });
    expected.clear();
    for (int i : by_code) expected.push_back("N" + std::to_string(i));
    EXPECT_EQ(walk(h, 2), expected);
    // Get equal by the segmented key's bytes: code, then the binary word.
    unsigned char key[6] = {'B', 'B', 'B', 'B', 0xFF, 0};  // level 255, little-endian
    // A segmented key is passed as its segments joined in path order, 4 bytes of code and 2 of
    // level, without any separator. N1 is the record with BBBB and 255.
    ASSERT_EQ(get(h, kGetEqual, 2, key, 6), 0);
    EXPECT_EQ(name_of(got), "N1");
}

TEST_F(RecmanTest, DescendingAndNullKeys) {
    // A file of its own is needed, because the fixture's paths have neither a descending nor a
    // null key. It is created without a collating sequence, so names compare by their plain bytes.
    Handle d;
    ASSERT_EQ(d.create("D.DAT", rmtest::file_spec(sizeof(Rec), {{{3, 8, kKeyDescending}},
                                                                {{11, 4, kKeyNull | kKeyDuplicates}}})),
              0);
    ASSERT_EQ(d.open("D.DAT"), 0);
    ASSERT_EQ(insert(d, make("A", 1)), 0);
    ASSERT_EQ(insert(d, make("C", 0)), 0);   // number 0: null on path 1
    ASSERT_EQ(insert(d, make("B", 2)), 0);
    // Descending order on path 0 lists all three records. On path 1 the zero key of C is left out,
    // so a walk there sees two.
    EXPECT_EQ(walk(d, 0), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(walk(d, 1), (std::vector<std::string>{"A", "B"}));
    // Updates that keep key 0 and only make path 1's key present or null,
    // or change nothing but the payload.
    Rec got_c{};
    // The rounds build on each other. Going from 0 to 5 brings C into path 1, the second round
    // changes the payload and must leave both paths alone, and going back to 0 takes C out again.
    for (const auto& [number, payload, on_path1] :
         {std::tuple{5, "", std::vector<std::string>{"A", "B", "C"}},
          std::tuple{5, "again", std::vector<std::string>{"A", "B", "C"}},
          std::tuple{0, "again", std::vector<std::string>{"A", "B"}}}) {
        // The update works on the current record, and the walks of the previous round have moved
        // the position, so C is fetched again each time.
        d.set_key(padded("C"));
        ASSERT_EQ(d.call(kGetEqual, &got_c, sizeof got_c, 0), 0);
        Rec c = make("C", number, 0, "AAAA", payload);
        ASSERT_EQ(d.call(kUpdate, &c, sizeof c, 0), 0);
        EXPECT_EQ(walk(d, 1), on_path1) << number << payload;
        EXPECT_EQ(walk(d, 0), (std::vector<std::string>{"C", "B", "A"}));
    }
    unsigned char buf[1024];
    ASSERT_EQ(d.call(kStat, buf, sizeof buf, 0), 0);
    KeySpec path1;
    // Path 0 has one segment, so the entry for path 1 is the second KeySpec after the FileSpec.
    // Its count is 2 and not 3, because C ended with a null key there.
    std::memcpy(&path1, buf + sizeof(FileSpec) + sizeof(KeySpec), sizeof path1);
    EXPECT_EQ(uint32_t{path1.key_count}, 2u);
}

TEST_F(RecmanTest, StatAnswersTheCreateFormatWithCounts) {
    for (const char* n : {"A", "B", "C"}) ASSERT_EQ(insert(make(n)), 0);
    unsigned char buf[1024] = {};
    ASSERT_EQ(h.call(kStat, buf, sizeof buf, 0), 0);
    // Four KeySpecs for three paths, as each segment has an entry of its own and path 2 has two.
    EXPECT_EQ(h.length, sizeof(FileSpec) + 4 * sizeof(KeySpec));
    FileSpec fs;
    std::memcpy(&fs, buf, sizeof fs);
    uint32_t count;
    // These two values are read at fixed byte offsets, not through the struct, which ties the
    // answer to the layout that a caller with its own declarations relies on.
    std::memcpy(&count, buf + 6, 4);
    uint16_t key0_length;
    std::memcpy(&key0_length, buf + 18, 2);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(key0_length, 8);
    // Counts paths, not segments.
    EXPECT_EQ(+fs.key_count, 3);
    EXPECT_EQ(+fs.record_length, sizeof(Rec));
    EXPECT_EQ(+fs.page_size, 4096);
    KeySpec ks[4];
    // The entries follow the FileSpec directly: ks[0] and ks[1] are paths 0 and 1, ks[2] and ks[3]
    // the two segments of path 2.
    std::memcpy(ks, buf + sizeof fs, sizeof ks);
    EXPECT_EQ(+ks[1].position, 11);
    EXPECT_EQ(+ks[1].flags & kKeyDuplicates, kKeyDuplicates);
    EXPECT_EQ(+ks[2].flags & kKeySegmented, kKeySegmented);
    EXPECT_EQ(+ks[3].extended_type, kTypeUnsignedBinary);
    // None of these paths has null keys, so each entry, including both segments of path 2, answers
    // with all 3 records.
    for (const KeySpec& k : ks) EXPECT_EQ(uint32_t{k.key_count}, 3u);
}

TEST_F(RecmanTest, CreateModesAndShapeFaults) {
    ASSERT_EQ(insert(make("A")), 0);
    Handle c;
    // Mode -1 creates a file only where there is none, while the default 0 replaces an existing
    // one. Replacing is refused as long as h has the file open, and works after the close further
    // down.
    EXPECT_EQ(c.create("T.DAT", contact_spec(), -1), kFileExists);
    EXPECT_EQ(c.create("T.DAT", contact_spec()), kFileLocked) << "replacing a file in use";
    ASSERT_EQ(h.close(), 0);
    ASSERT_EQ(c.create("T.DAT", contact_spec()), 0) << "key number 0 replaces the file";
    ASSERT_EQ(h.open("T.DAT"), 0);
    EXPECT_TRUE(walk(h, 0).empty());
    EXPECT_EQ(c.create("NEW.DAT", contact_spec(), -1), 0);

    using rmtest::file_spec;
    std::vector<uint8_t> truncated = file_spec(10, {{{1, 4}}});
    // Cuts the specification inside its one KeySpec, so the FileSpec promises a key path that the
    // data no longer holds.
    truncated.resize(20);
    struct Case {
        const char* what;
        std::vector<uint8_t> spec;
        int16_t expected;
    } cases[] = {
        {"key that does not fit the page", file_spec(300, {{{1, 100}}}, nullptr, 0, 512), kKeyLength},
        {"page size beyond 4096", file_spec(300, {{{1, 100}}}, nullptr, 0, 4608), kPageSizeError},
        {"key beyond the record", file_spec(10, {{{5, 8}}}), kKeyPosition},
        {"no key paths", file_spec(10, {}), kNumberOfKeys},
        {"sequence asked for and missing", file_spec(10, {{{1, 4, kKeyAlternate}}}), kDataBufferTooShort},
        {"truncated key list", truncated, kDataBufferTooShort},
    };
    // Each case must fail for its own reason. The key beyond the record, for example, starts at 5
    // and is 8 long, so it would end at byte 12 of a 10-byte record, and 4608 is one step of 512
    // past the largest page size.
    for (Case& k : cases) EXPECT_EQ(c.create("BAD.DAT", k.spec), k.expected) << k.what;
}

TEST_F(RecmanTest, StopAnswers20UntilReloaded) {
    ASSERT_EQ(insert(make("A")), 0);
    Handle any;
    // The stop comes from a handle with nothing open and still closes the file of h, so it acts on
    // the whole process.
    ASSERT_EQ(any.call(kStop, nullptr, 0, 0), 0);
    EXPECT_TRUE(engine_stopped());
    EXPECT_EQ(open_file_count(), 0);
    Rec r{};
    uint16_t length = sizeof r;
    // Calls the entry point directly with a local length. Handle::call would set its own length
    // member first, and the test wants to see that the engine leaves the caller's value alone.
    EXPECT_EQ(call_record_manager(kGetFirst, h.position, &r, &length, h.key, 0), kRecordManagerInactive);
    EXPECT_EQ(length, sizeof r) << "the data length is left alone";
    EXPECT_EQ(any.open("T.DAT"), kRecordManagerInactive);
    // Needed even if the rest were dropped: until the reload every call answers that the engine is
    // inactive, including the create and open of the next test.
    reload_engine();
    // The reload does not bring back open files. The position block of h is still the one from
    // before the stop, and it must be opened again before use.
    EXPECT_EQ(get(h, kGetFirst, 0), kFileNotOpen) << "stop closed the file";
    ASSERT_EQ(h.open("T.DAT"), 0);
    EXPECT_EQ(walk(h, 0), std::vector<std::string>{"A"});
}

TEST_F(RecmanTest, VersionPresenceAndClientCalls) {
    unsigned char v[5] = {};
    Handle any;
    ASSERT_EQ(any.call(kVersion, v, sizeof v, 0), 0);
    // The version is a little-endian word in the first two bytes, so the high byte is shifted up
    // by 8.
    EXPECT_GE(v[0] | (v[1] << 8), 6);
    EXPECT_EQ(v[4], 'N');
    EXPECT_EQ(interrupt_vector().offset, kRecordManagerVectorOffset);

    ASSERT_EQ(insert(make("A")), 0);
    const char client_id[16] = "STATION-1";
    Rec r{};
    uint16_t length = sizeof r;
    h.set_key(padded("A"));
    // The client form takes the same arguments and a 16-byte client id, and finds the record
    // through the position block h opened with the plain form.
    EXPECT_EQ(call_record_manager_as_client(kGetEqual, h.position, &r, &length, h.key, 0, client_id), 0);
    EXPECT_EQ(name_of(r), "A");

    // Takes the handler away without stopping the engine: the vector no longer shows the known
    // offset, and calls answer inactive without touching the length, which still holds 7.
    set_handler_present(false);
    EXPECT_NE(interrupt_vector().offset, kRecordManagerVectorOffset);
    length = 7;
    EXPECT_EQ(call_record_manager(kGetFirst, h.position, &r, &length, h.key, 0), kRecordManagerInactive);
    EXPECT_EQ(length, 7);
    // Must be set back before the test ends, because TearDown's reset goes through the same entry
    // point. The get that follows succeeds without a new open, so the file stayed open meanwhile.
    set_handler_present(true);
    EXPECT_EQ(get(h, kGetFirst, 0), 0);
}

// Follows one lock from handle to handle in a single long sequence. Each step relies on the locks
// and current records the steps before it left, so lines cannot be moved or removed on their own.
TEST_F(RecmanTest, RecordLocksBetweenPositionBlocks) {
    ASSERT_EQ(insert(make("A", 1)), 0);
    ASSERT_EQ(insert(make("B", 2)), 0);
    Handle other;
    ASSERT_EQ(other.open("T.DAT"), 0);
    // h now holds A. The checks below use other, a second position block in the same process.
    ASSERT_EQ(get_name(kGetEqual + kSingleNoWaitLock, "A"), 0);
    // The other block: locking get 84 at once, key buffer left; plain read fine; writes 84.
    other.set_key(padded("a"));
    Rec r{};
    EXPECT_EQ(other.call(kGetEqual + kSingleNoWaitLock, &r, sizeof r, 0), kRecordLocked);
    EXPECT_EQ(other.key_text(8), padded("a"));
    // Waiting would never end while this same program holds the lock: 84
    // at once, without a single pause.
    static int pauses = 0;
    // Replaces the clock with one that stands at 0 and counts pauses instead of sleeping. The
    // counter is static because a lambda without captures can still reach it.
    set_monotonic_source([] { return int64_t{0}; }, [](int64_t) { ++pauses; });
    EXPECT_EQ(other.call(kGetEqual + kSingleWaitLock, &r, sizeof r, 0), kRecordLocked);
    EXPECT_EQ(other.call(kGetEqual + kMultiWaitLock, &r, sizeof r, 0), kRecordLocked);
    // Gives the real clock back before anything else runs that may depend on time.
    set_monotonic_source(nullptr);
    EXPECT_EQ(pauses, 0);
    // A plain read passes the lock and also makes A current for other, which the update and the
    // delete below need in order to be refused for the lock and not for a missing position.
    EXPECT_EQ(other.call(kGetEqual, &r, sizeof r, 0), 0);
    Rec change = make("A", 10);
    EXPECT_EQ(other.call(kUpdate, &change, sizeof change, 0), kRecordLocked);
    EXPECT_EQ(other.call(kDelete, nullptr, 0, 0), kRecordLocked);
    // The holder reads and updates; its lock stays.
    ASSERT_EQ(get_name(kGetEqual, "B"), 0);
    // Reading B and then A again without a lock bias neither drops nor moves the lock on A, as the
    // refused get after the update shows.
    ASSERT_EQ(get_name(kGetEqual, "A"), 0);
    ASSERT_EQ(h.call(kUpdate, &change, sizeof change, 0), 0);
    EXPECT_EQ(other.call(kGetEqual + kSingleNoWaitLock, &r, sizeof r, 0), kRecordLocked);
    // A second single lock replaces the first.
    ASSERT_EQ(get_name(kGetEqual + kSingleNoWaitLock, "B"), 0);
    // The key buffer of other still holds A from its earlier read, so this tries the record that h
    // has just let go by locking B.
    EXPECT_EQ(other.call(kGetEqual + kSingleNoWaitLock, &r, sizeof r, 0), 0);
    EXPECT_EQ(other.call(kUnlock, nullptr, 0, 0), 0);
    // Unlock and close end a lock.
    ASSERT_EQ(h.call(kUnlock, nullptr, 0, 0), 0);
    other.set_key(padded("B"));
    // B was released by the unlock of h, so other can take it. Closing other then ends that lock
    // without an unlock, and h can lock B again.
    ASSERT_EQ(other.call(kGetEqual + kSingleNoWaitLock, &r, sizeof r, 0), 0);
    ASSERT_EQ(other.close(), 0);
    EXPECT_EQ(get_name(kGetEqual + kSingleNoWaitLock, "B"), 0);
    // A delete by the holder ends its lock with the record.
    ASSERT_EQ(h.call(kDelete, nullptr, 0, 0), 0);
    EXPECT_EQ(other.open("T.DAT"), 0);
    EXPECT_EQ(get_name(kGetEqual, "B"), kKeyNotFound);
}

// A walk's read-ahead must not hide writes made between its steps.
TEST_F(RecmanTest, WalkSeesWritesMadeBetweenSteps) {
    // With four records, h stands on A while the writer changes what lies ahead: B is inserted, C
    // gets number 99 and E is deleted. The walk must then give B, C with 99, and G, and after that
    // the end of the file.
    for (const char* n : {"A", "C", "E", "G"}) ASSERT_EQ(insert(make(n, 1)), 0);
    Handle writer;
    ASSERT_EQ(writer.open("T.DAT"), 0);
    ASSERT_EQ(get(h, kGetFirst, 0), 0);
    ASSERT_EQ(insert(writer, make("B", 1)), 0);
    ASSERT_EQ(get(writer, kGetEqual, 0, padded("C").data(), 8), 0);
    Rec changed = make("C", 99);
    ASSERT_EQ(writer.call(kUpdate, &changed, sizeof changed, 0), 0);
    ASSERT_EQ(get(h, kGetNext, 0), 0);
    EXPECT_EQ(name_of(got), "B");
    ASSERT_EQ(get(h, kGetNext, 0), 0);
    EXPECT_EQ(+got.number, 99);
    ASSERT_EQ(get(writer, kGetEqual, 0, padded("E").data(), 8), 0);
    // E lies directly ahead of h, which stands on C at this moment, so a record read ahead and
    // kept would show up here.
    ASSERT_EQ(writer.call(kDelete, nullptr, 0, 0), 0);
    ASSERT_EQ(get(h, kGetNext, 0), 0);
    EXPECT_EQ(name_of(got), "G");
    EXPECT_EQ(get(h, kGetNext, 0), kEndOfFile);
}

// Long walks in both directions over many duplicates, re-positioned by get
// direct at every step as the file layer does, against a sorted model.
TEST_F(RecmanTest, RepositionedWalksMatchTheSortedOrder) {
    // A fixed seed makes each run use the same records, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::pair<int32_t, std::string>> model;
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "R" + std::to_string(i);
        // Numbers from -20 to 19 over 1500 records make about 37 duplicates of each. The cast
        // comes before the subtraction, which would otherwise be done in an unsigned type and
        // wrap.
        const int32_t number = static_cast<int32_t>(rng() % 40) - 20;
        ASSERT_EQ(insert(make(name, number)), 0);
        model.emplace_back(number, name);  // insertion order breaks ties
    }
    // The stable sort leaves equal numbers in the order they were added, which is the order the
    // engine keeps for duplicates. A plain sort could change it and fail the test for no reason.
    std::stable_sort(model.begin(), model.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (bool forward : {true, false}) {
        std::vector<std::string> names;
        int16_t st = get(h, forward ? kGetFirst : kGetLast, 1);
        while (st == 0) {
            names.push_back(name_of(got));
            // The address has to be saved before the probe, since the probe makes R5 current on
            // path 0.
            uint32_t at = h.position_of();
            Rec probe{};
            h.set_key(padded("R5"));
            ASSERT_EQ(h.call(kGetEqual, &probe, sizeof probe, 0), 0);  // a read in between
            // Restores both the record and the path. From here next and previous go on along path
            // 1, among the duplicates of the same number.
            ASSERT_EQ(direct(h, at, 1), 0);
            st = get(h, forward ? kGetNext : kGetPrevious, 1);
        }
        // The loop stops on any status, so this tells a proper end from an error on the way.
        EXPECT_EQ(st, kEndOfFile);
        std::vector<std::string> expected;
        for (auto& [n, name] : model) expected.push_back(name);
        // Walking backward also reverses the order within a run of duplicates, so the whole list
        // can simply be turned round.
        if (!forward) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

}  // namespace

namespace {

// Names in the order the steps give them, from the first or the last.
std::vector<std::string> steps(Handle& x, bool forward = true) {
    // Like walk(), it ends on any status but 0. It reads into a record of its own and leaves the
    // fixture's got alone.
    std::vector<std::string> names;
    Rec r{};
    for (int16_t st = x.call(forward ? kStepFirst : kStepLast, &r, sizeof r, 0); st == 0;
         st = x.call(forward ? kStepNext : kStepPrevious, &r, sizeof r, 0))
        names.push_back(name_of(r));
    return names;
}

// Takes records whose number is even, and counts what it was shown.
struct EvenFilter {
    // Counts records shown, both taken and passed over, which makes read-ahead visible to a test.
    int calls = 0;
    // A test can set this to the verdict that also tells the engine to read no further.
    int verdict_when_taken = kFilterTake;
    // Static, because the engine is given a plain function and a context pointer; the context
    // leads back to the object. The address argument is not used.
    static int accept(void* context, uint32_t, const void* record, uint16_t length) {
        auto& f = *static_cast<EvenFilter*>(context);
        ++f.calls;
        Rec r{};
        // The record may lie at any alignment and may be shorter than Rec, so at most its own
        // length is copied into a cleared one.
        std::memcpy(&r, record, std::min<size_t>(length, sizeof r));
        return r.number % 2 == 0 ? f.verdict_when_taken : kFilterPass;
    }
};

// A null filter is passed on as a call with no data, which removes the one in place. The engine
// works on the EvenFilter through the pointer, so that object must live for as long as the handle
// steps with it.
int16_t set_filter(Handle& x, EvenFilter* f) {
    StepFilter filter{EvenFilter::accept, f};
    return f ? x.call(kSetStepFilter, &filter, sizeof filter, 0) : x.call(kSetStepFilter, nullptr, 0, 0);
}

}  // namespace

TEST_F(RecmanTest, StepsGoByAddressWhateverTheKey) {
    // Inserted out of name order, so an answer of Z, A, M can come from the addresses but not from
    // key 0.
    for (const char* n : {"Z", "A", "M"}) ASSERT_EQ(insert(make(n)), 0);
    EXPECT_EQ(steps(h), (std::vector<std::string>{"Z", "A", "M"}));
    EXPECT_EQ(steps(h, false), (std::vector<std::string>{"M", "A", "Z"}));
    ASSERT_EQ(get_name(kGetEqual, "A"), 0);
    ASSERT_EQ(h.call(kDelete, nullptr, 0, 0), 0);
    ASSERT_EQ(insert(make("B")), 0);   // a new address, after every other
    EXPECT_EQ(steps(h), (std::vector<std::string>{"Z", "M", "B"}));

    // A step and a get carry the current record over to each other's order.
    Rec r{};
    // After the delete the records lie as Z, M, B, so the second step reaches M.
    ASSERT_EQ(h.call(kStepFirst, &r, sizeof r, 0), 0);
    ASSERT_EQ(h.call(kStepNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(name_of(r), "M");
    const uint32_t m = h.position_of();
    // The step made M current, and a get next on path 0 goes on from it by name to Z. The step
    // back from there fails, as Z has the lowest address.
    ASSERT_EQ(get(h, kGetNext, 0), 0);
    EXPECT_EQ(name_of(got), "Z") << "M, then Z by name";
    ASSERT_EQ(h.call(kStepPrevious, &r, sizeof r, 0), kEndOfFile) << "Z lies first";
    // Get direct with key number -1 takes up a position by address alone.
    Handle other;
    ASSERT_EQ(other.open("T.DAT"), 0);
    // Key number -1 leaves no path to go on with, so the position serves for steps: the next one
    // after M is B.
    ASSERT_EQ(direct(other, m, -1), 0);
    EXPECT_EQ(other.key_text(5), "T.DAT") << "no key path: the key buffer is left as it was";
    ASSERT_EQ(other.call(kStepNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(name_of(r), "B");
    // Steps take the locks a get takes; they have no key-only form.
    ASSERT_EQ(h.call(kStepFirst + kSingleNoWaitLock, &r, sizeof r, 0), 0);
    EXPECT_EQ(other.call(kStepFirst + kSingleNoWaitLock, &r, sizeof r, 0), kRecordLocked);
    EXPECT_EQ(other.call(kStepFirst + kKeyOnly, &r, sizeof r, 0), kInvalidOperation);
}

TEST_F(RecmanTest, AStepFilterPassesOverRecordsWhereTheyLie) {
    // The number equals the index, so the filter takes N0, N2 and so on up to N38, 20 of the 40
    // records.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(insert(make("N" + std::to_string(i), i)), 0);
    EvenFilter even;
    ASSERT_EQ(set_filter(h, &even), 0);
    std::vector<std::string> expected;
    for (int i = 0; i < 40; i += 2) expected.push_back("N" + std::to_string(i));
    EXPECT_EQ(steps(h), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(steps(h, false), expected);
    EXPECT_EQ(walk(h, 0).size(), 40u) << "gets by key are not filtered";

    // Told to read no further, the engine shows the filter nothing ahead.
    even = EvenFilter{0, kFilterTakeAndStop};
    // The filter is set again after the object has new values, so that nothing the engine read
    // under the old verdict is left.
    ASSERT_EQ(set_filter(h, &even), 0);
    Rec r{};
    ASSERT_EQ(h.call(kStepFirst, &r, sizeof r, 0), 0);
    // N0 is even and taken at once, and the verdict stops the engine there. The following step is
    // shown N1 and N2, which brings the count to 3.
    EXPECT_EQ(even.calls, 1);
    ASSERT_EQ(h.call(kStepNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(name_of(r), "N2");
    EXPECT_EQ(even.calls, 3);

    // A record another block changes before the walk comes to it is judged
    // as it is then; one made even now is taken.
    even = EvenFilter{};
    ASSERT_EQ(set_filter(h, &even), 0);
    ASSERT_EQ(h.call(kStepFirst, &r, sizeof r, 0), 0);   // N0, with read-ahead beyond
    Handle writer;
    ASSERT_EQ(writer.open("T.DAT"), 0);
    ASSERT_EQ(get(writer, kGetEqual, 0, padded("N3").data(), 8), 0);
    // 100 is even, so N3, which the filter would have passed over with its old number 3, must now
    // be taken. A judgement made during read-ahead and kept would skip it and give N4.
    Rec changed = make("N3", 100);
    ASSERT_EQ(writer.call(kUpdate, &changed, sizeof changed, 0), 0);
    ASSERT_EQ(h.call(kStepNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(name_of(r), "N2");
    ASSERT_EQ(h.call(kStepNext, &r, sizeof r, 0), 0);
    EXPECT_EQ(name_of(r), "N3");

    // Removing the filter brings back all 40 records.
    ASSERT_EQ(set_filter(h, nullptr), 0);
    EXPECT_EQ(steps(h).size(), 40u);
    // Three bytes cannot hold a StepFilter, so the call is refused.
    EXPECT_EQ(h.call(kSetStepFilter, &r, 3, 0), kDataBufferTooShort);
}

// A filter with a buffer of its own is shown each stored record rebuilt
// there and may change it; a record too long for the buffer comes where it
// lies. Either way the records a step takes come back as they are stored.
struct ScribblingFilter {
    // Exactly one full record long; the test offers it once whole and once as one byte less.
    unsigned char buffer[sizeof(Rec)];
    int in_buffer = 0, elsewhere = 0;
    static int accept(void* context, uint32_t, const void* record, uint16_t length) {
        auto& f = *static_cast<ScribblingFilter*>(context);
        // The pointer tells the two cases apart. Only the filter's own buffer may be written to; a
        // record shown elsewhere is left as it is.
        if (record == f.buffer) {
            ++f.in_buffer;
            std::memset(f.buffer, 'x', length);
        } else {
            ++f.elsewhere;
        }
        return kFilterTake;
    }
};

TEST_F(RecmanTest, AStepFilterMayChangeTheRecordInItsBuffer) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(insert(make("N" + std::to_string(i), i)), 0);
    // With a buffer of 40 bytes each record fits and is rebuilt there. With 39 none fits, so all
    // ten are shown where they lie. The names must come out right both times, although the first
    // round overwrites what it is shown.
    for (const uint16_t size : {uint16_t{sizeof(Rec)}, uint16_t{sizeof(Rec) - 1}}) {
        ScribblingFilter f;
        StepFilter filter{ScribblingFilter::accept, &f, f.buffer, size};
        ASSERT_EQ(h.call(kSetStepFilter, &filter, sizeof filter, 0), 0);
        std::vector<std::string> expected;
        for (int i = 0; i < 10; ++i) expected.push_back("N" + std::to_string(i));
        EXPECT_EQ(steps(h), expected) << "buffer of " << size;
        // One forward pass shows each of the ten records once, so one of the two counters must
        // reach exactly 10.
        EXPECT_EQ(size == sizeof(Rec) ? f.in_buffer : f.elsewhere, 10) << "buffer of " << size;
    }
}

// Seeks and steps mixed at random over a path with long runs of duplicates,
// with writes of another block between them, against a sorted model: a seek
// the read-ahead answers must answer as the file would.
TEST_F(RecmanTest, SeeksNearTheWalkAnswerAsTheFileWould) {
    std::mt19937 rng(21);
    std::vector<std::pair<int32_t, uint32_t>> model;   // (number, address), the order of key 1
    auto add = [&](Handle& x, int i) {
        // Multiples of 3 from 0 to 87, so with 600 records each number has about 20 duplicates and
        // two free values lie between neighbours.
        const int32_t number = static_cast<int32_t>(rng() % 30) * 3;   // gaps between the keys
        ASSERT_EQ(insert(x, make("R" + std::to_string(i), number)), 0);
        // An insert makes the new record current on the handle that made it, so its address can be
        // asked for at once. Addresses rise, so sorting the pairs puts duplicates in the order
        // they were inserted.
        model.emplace_back(number, x.position_of());
        std::sort(model.begin(), model.end());
    };
    for (int i = 0; i < 600; ++i) add(h, i);
    Handle writer;
    ASSERT_EQ(writer.open("T.DAT"), 0);
    int next_name = 600;
    // At the end of each round the current record of h must be model[at]. Every branch below
    // therefore moves at in the same way as the engine's position.
    size_t at = 0;   // model index of the current record
    ASSERT_EQ(get(h, kGetFirst, 1), 0);
    for (int round = 0; round < 3000; ++round) {
        // Chooses the action: 0 goes back, 1 to 4 go forward, 5 is get equal, 6 get greater, 7 and
        // 8 greater or equal, and 9 lets the writer insert a record.
        const uint32_t r = rng() % 10;
        if (r < 5) {
            const bool forward = r != 0;
            const int16_t st = get(h, forward ? kGetNext : kGetPrevious, 1);
            // True when there is no neighbour on that side, in which case the engine must answer
            // the end of the file.
            const bool past = forward ? at + 1 >= model.size() : at == 0;
            ASSERT_EQ(st, past ? kEndOfFile : 0) << "round " << round;
            if (past) {
                // After running off an end the position is taken up again on the record at that
                // end, so that the round finishes with a record to compare.
                ASSERT_EQ(get(h, forward ? kGetLast : kGetFirst, 1), 0);
                at = forward ? model.size() - 1 : 0;
            } else {
                at = forward ? at + 1 : at - 1;
            }
        } else if (r < 9) {
            // A seek close to where the walk is.
            const int32_t target = model[at].first + static_cast<int32_t>(rng() % 7) - 3;
            const uint16_t op = r == 5 ? kGetEqual : (r == 6 ? kGetGreater : kGetGreaterOrEqual);
            // The model's answer by plain search: the first entry above the target for get
            // greater, the first at or above it for the others. For get equal this still has to be
            // checked for an exact match.
            const auto first = std::find_if(model.begin(), model.end(), [&](auto& e) {
                return op == kGetGreater ? e.first > target : e.first >= target;
            });
            const int16_t st = get(h, op, 1, &target, 4);
            // A miss is the end of the model for any of the operations, or for get equal a first
            // entry with a different number.
            if (first == model.end() || (op == kGetEqual && first->first != target)) {
                ASSERT_EQ(st, op == kGetEqual ? kKeyNotFound : kEndOfFile) << "round " << round;
                // From the gap a step goes on to the neighbour on its side.
                const size_t after = static_cast<size_t>(first - model.begin());
                const bool forward = rng() % 2 == 0;
                // The failed seek stands just before index after. With keys 27 and 30 and a target
                // of 28, next gives the first 30 at after, and previous the last 27 at after - 1.
                const bool none = forward ? after == model.size() : after == 0;
                const int16_t next = get(h, forward ? kGetNext : kGetPrevious, 1);
                ASSERT_EQ(next, none ? kEndOfFile : 0) << "round " << round;
                if (none) {
                    ASSERT_EQ(get(h, kGetFirst, 1), 0);
                    at = 0;
                } else {
                    at = forward ? after : after - 1;
                }
                ASSERT_EQ(h.position_of(), model[at].second) << "round " << round;
                // The position was already compared in this branch, and the code below treats the
                // seek as a hit.
                continue;
            }
            ASSERT_EQ(st, 0) << "round " << round;
            at = static_cast<size_t>(first - model.begin());
        } else {
            // The insert goes through the other handle, so h must not move, but its index in the
            // model may shift. The index is found again by address, which does not change.
            add(writer, next_name++);
            const uint32_t here = h.position_of();
            at = static_cast<size_t>(std::find_if(model.begin(), model.end(),
                                                  [&](auto& e) { return e.second == here; }) - model.begin());
        }
        ASSERT_EQ(h.position_of(), model[at].second) << "round " << round;
    }
}

namespace {

#pragma pack(push, 1)
// A sort entry: a record position, then the key.
struct Entry {
    // The key begins at offset 4, which is position 5 in the specification, and the whole entry is
    // 17 bytes.
    uint32_t position;
    char key[12];
    uint8_t zero;
};
#pragma pack(pop)

Entry entry(uint32_t position, const std::string& key) {
    Entry e{};
    e.position = position;
    // Short keys are filled with blanks and long ones cut to 12.
    std::memset(e.key, ' ', sizeof e.key);
    std::memcpy(e.key, key.data(), std::min(key.size(), sizeof e.key));
    return e;
}

std::vector<uint8_t> sort_file_spec() {
    static const std::vector<uint8_t> table = rmtest::upper_table();
    // No duplicates flag, so the single path is unique on the folded bytes, which the bulk test
    // depends on for its refusals.
    return rmtest::file_spec(sizeof(Entry), {{{5, 12, kKeyAlternate}}}, table.data());
}

std::string key_of_number(uint32_t n) {
    char text[16];
    // One letter and 11 digits fill the 12-byte key. The leading zeros make byte order agree with
    // number order: 997 becomes K00000000997 and sorts before K00000001000.
    std::snprintf(text, sizeof text, "K%011u", n);
    return text;
}

}  // namespace

// An accelerated file with one key holds its inserts back and writes them
// sorted, in batches; to its callers it answers as it always did.
TEST(RecmanBulk, HeldBackInsertsAnswerAsStoredOnes) {
    TempDir dir;
    Handle h;
    ASSERT_EQ(h.create("B.SRT", sort_file_spec()), 0);
    // Mode -1 opens the file accelerated.
    ASSERT_EQ(h.open("B.SRT", -1), 0);
    constexpr uint32_t kCount = 70000;   // past one batch
    std::mt19937 rng(5);
    std::vector<uint32_t> order(kCount);
    for (uint32_t i = 0; i < kCount; ++i) order[i] = i;
    // Shuffled, so that the entries do not already arrive in key order and have to be sorted by
    // the engine.
    std::shuffle(order.begin(), order.end(), rng);
    std::map<uint32_t, uint32_t> address_of;   // number -> address
    for (uint32_t n : order) {
        Entry e = entry(n, key_of_number(n));
        ASSERT_EQ(h.call(kInsert, &e, sizeof e, 0), 0);
        // Samples every 997th number, 71 of them from 0 to 69790, since a get direct for each of
        // 70000 entries would slow the test.
        if (n % 997 == 0) {
            // Its address is there at once, and takes a get direct to it.
            const uint32_t a = h.position_of();
            ASSERT_NE(a, 0u);
            Entry back{};
            // The entry serves as the data buffer: the address goes in through its first 4 bytes
            // and the stored record comes back over it.
            std::memcpy(&back, &a, 4);
            ASSERT_EQ(h.call(kGetDirect, &back, sizeof back, 0), 0);
            EXPECT_EQ(back.position, n);
            address_of[n] = a;
        }
    }
    // Duplicates answer 5 at once, in the batch held and against the batch written.
    for (uint32_t n : {order.front(), order.back()}) {
        Entry again = entry(0, key_of_number(n));
        EXPECT_EQ(h.call(kInsert, &again, sizeof again, 0), kDuplicateKey) << n;
        std::string folded = key_of_number(n);
        // A lower-case k folds to K, so the key differs in its bytes and is still a duplicate.
        folded[0] = 'k';
        again = entry(0, folded);
        EXPECT_EQ(h.call(kInsert, &again, sizeof again, 0), kDuplicateKey) << "collated: " << n;
    }
    unsigned char stat[1024];
    ASSERT_EQ(h.call(kStat, stat, sizeof stat, 0), 0);
    uint32_t records = 0;
    std::memcpy(&records, stat + 6, 4);
    // The four refused inserts must not be counted.
    EXPECT_EQ(records, kCount);
    ASSERT_EQ(h.close(), 0);

    // Another open finds every entry in key order, at the address it was given.
    Handle reader;
    ASSERT_EQ(reader.open("B.SRT", -2), 0);
    // The entry's position field was set to its number, and the keys sort by number, so the walk
    // must give 0, 1, 2 and so on. A missing, doubled or misplaced entry breaks the count at once.
    uint32_t expect = 0;
    std::set<uint32_t> addresses;
    Entry e{};
    for (int16_t st = reader.call(kGetFirst, &e, sizeof e, 0); st == 0; st = reader.call(kGetNext, &e, sizeof e, 0)) {
        ASSERT_EQ(e.position, expect);
        ASSERT_EQ(std::string(e.key, 12), key_of_number(expect));
        const uint32_t a = reader.position_of();
        // insert() reports whether the address is new, so no two entries may share one.
        EXPECT_TRUE(addresses.insert(a).second);
        const auto it = address_of.find(expect);
        // Only the sampled numbers have an address on record. For those the address given out
        // before the close must be the one the finished file uses.
        if (it != address_of.end()) {
            EXPECT_EQ(a, it->second);
        }
        ++expect;
    }
    EXPECT_EQ(expect, kCount);
    Handle any;
    // This test has no fixture, so it closes the reader itself before the directory is removed.
    any.call(kReset, nullptr, 0, 0);
}

// The record count is kept between stations while the file stands still;
// a file made again, or another file put in its place, is counted afresh.
TEST_F(RecmanTest, AKeptCountNeverOutlivesTheFileItCounted) {
    // Reads the count from offset 6 of the stat answer; EXPECT is used because an ASSERT cannot
    // stand in a function that returns a value.
    auto count = [](Handle& x) {
        unsigned char stat[1024];
        uint32_t n = 0;
        EXPECT_EQ(x.call(kStat, stat, sizeof stat, 0), 0);
        std::memcpy(&n, stat + 6, 4);
        return n;
    };
    for (const char* n : {"A", "B", "C"}) ASSERT_EQ(insert(make(n)), 0);
    EXPECT_EQ(count(h), 3u);
    ASSERT_EQ(h.close(), 0);
    Handle again;
    // Opened through a new handle, so the 3 cannot come from anything kept in the position block
    // of h.
    ASSERT_EQ(again.open("T.DAT"), 0);
    EXPECT_EQ(count(again), 3u);
    ASSERT_EQ(again.close(), 0);

    // The create replaces the file under the same name, so a count kept by name alone would still
    // say 3 here.
    ASSERT_EQ(h.create("T.DAT", contact_spec()), 0);
    ASSERT_EQ(h.open("T.DAT"), 0);
    EXPECT_EQ(count(h), 0u) << "made again";
    ASSERT_EQ(h.close(), 0);

    Handle other;
    ASSERT_EQ(other.create("U.DAT", contact_spec()), 0);
    ASSERT_EQ(other.open("U.DAT"), 0);
    for (const char* n : {"P", "Q", "R", "S", "T"}) ASSERT_EQ(insert(other, make(n)), 0);
    // Closed before the copy, so that U.DAT is complete on disk.
    ASSERT_EQ(other.close(), 0);
    // Puts a file with 5 records under the name that was last counted with 0, without a call to
    // the engine. The open that follows must notice the change by itself.
    std::filesystem::copy_file("U.DAT", "T.DAT", std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(h.open("T.DAT"), 0);
    EXPECT_EQ(count(h), 5u) << "another file copied over it";
}
