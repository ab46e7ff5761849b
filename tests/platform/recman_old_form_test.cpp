// A file written before the engine stored its records encoded: the engine
// still reads it, changes it and finds its keys. The fixture was made by
// the engine of that time (record length 64, variable length; key 0 at 3,
// 8 bytes through UPPER's sequence; key 1 at 11, a 4-byte integer with
// duplicates), and its records are the ones old_record makes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/recman_client.h"
#include "tests/support/temp_dir.h"

using namespace recman;
using rmtest::Handle;

namespace {

constexpr int kOldRecords = 20;
constexpr uint16_t kOldLength = 64;

// Record i of the fixture: name (key 0), a duplicate number (key 1), then
// text, blanks and zeros in varying amounts; variable length.
std::string old_record(int i) {
    std::string r(kOldLength + (i % 4) * 10, ' ');
    const uint16_t length = static_cast<uint16_t>(r.size());
    std::memcpy(r.data(), &length, 2);
    char name[9];
    std::snprintf(name, sizeof name, "OLD%02d   ", i);
    std::memcpy(r.data() + 2, name, 8);
    const int32_t number = i % 3;
    std::memcpy(r.data() + 10, &number, 4);
    for (size_t at = 14 + static_cast<size_t>(i % 5); at < r.size(); at += 7) r[at] = static_cast<char>('a' + i);
    std::fill(r.begin() + 40, r.begin() + 52, '\0');
    return r;
}

// Every record on key 0, in key order.
std::vector<std::string> walk(Handle& h) {
    std::vector<std::string> out;
    char buffer[1024];
    for (int16_t s = h.call(kGetFirst, buffer, sizeof buffer, 0); s == kOk;
         s = h.call(kGetNext, buffer, sizeof buffer, 0))
        out.emplace_back(buffer, h.length);
    return out;
}

TEST(RecmanOldForm, IsReadChangedAndKeptInItsForm) {
    TempDir dir;
    const std::string fixture = std::string(PELLMARK_SOURCE_DIR) + "/tests/platform/fixtures/old_form.dat";
    std::filesystem::copy_file(fixture, dir.file("OLD.DAT"));
    Handle h;
    ASSERT_EQ(h.open(dir.file("OLD.DAT")), kOk);
    std::vector<std::string> expected;
    for (int i = 0; i < kOldRecords; ++i) expected.push_back(old_record(i));
    EXPECT_EQ(walk(h), expected);

    // A key-1 get finds the first record of its duplicates.
    char buffer[1024];
    int32_t two = 2;
    std::memcpy(h.key, &two, 4);
    ASSERT_EQ(h.call(kGetEqual, buffer, sizeof buffer, 1), kOk);
    EXPECT_EQ(std::string(buffer, h.length), old_record(2));

    // Update (longer), delete and insert, then read it all again after a reopen.
    std::string changed = old_record(5);
    changed.resize(changed.size() + 30, '\0');
    const uint16_t longer = static_cast<uint16_t>(changed.size());
    std::memcpy(changed.data(), &longer, 2);
    h.set_key("OLD05   ");
    ASSERT_EQ(h.call(kGetEqual, buffer, sizeof buffer, 0), kOk);
    ASSERT_EQ(h.call(kUpdate, changed.data(), longer, 0), kOk);
    h.set_key("OLD07   ");
    ASSERT_EQ(h.call(kGetEqual, buffer, sizeof buffer, 0), kOk);
    ASSERT_EQ(h.call(kDelete, nullptr, 0, 0), kOk);
    std::string added = old_record(kOldRecords);
    ASSERT_EQ(h.call(kInsert, added.data(), static_cast<uint16_t>(added.size()), 0), kOk);
    ASSERT_EQ(h.close(), kOk);

    expected[5] = changed;
    expected.erase(expected.begin() + 7);
    expected.push_back(added);
    ASSERT_EQ(h.open(dir.file("OLD.DAT")), kOk);
    EXPECT_EQ(walk(h), expected);
    ASSERT_EQ(h.close(), kOk);
}

}  // namespace
