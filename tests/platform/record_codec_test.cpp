// The stored form of records: every record comes back byte for byte
// (random ones, and those at the edges of the form), damaged forms are
// refused, and a file of padded records is stored in far fewer bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "platform/recman/record_codec.h"
#include "tests/platform/recman_client.h"
#include "tests/support/temp_dir.h"

using recman::detail::decode_record;
using recman::detail::encode_record;
using recman::detail::kMaxRecordLength;

namespace {

// Both decoders must give the record back.
std::string round_trip(const std::string& record) {
    std::string stored, back;
    encode_record(reinterpret_cast<const uint8_t*>(record.data()), record.size(), stored);
    EXPECT_TRUE(decode_record(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), back));
    std::vector<uint8_t> into(record.size() + 1);
    const size_t n = recman::detail::decode_record_into(reinterpret_cast<const uint8_t*>(stored.data()),
                                                        stored.size(), into.data(), into.size());
    EXPECT_EQ(std::string(into.begin(), into.begin() + static_cast<long>(std::min(n, record.size()))), back);
    EXPECT_EQ(n, back.size());
    std::string roomy(record.size() + 40, '?');   // decoded in the room it has
    EXPECT_TRUE(decode_record(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), roomy));
    EXPECT_EQ(roomy, back);
    return back;
}

std::string stored_form(const std::string& record) {
    std::string stored;
    encode_record(reinterpret_cast<const uint8_t*>(record.data()), record.size(), stored);
    return stored;
}

bool decodes(const std::string& stored) {
    std::string out;
    return decode_record(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), out);
}

TEST(RecordCodec, EdgeRecordsComeBackWhole) {
    std::string no_runs(kMaxRecordLength, ' ');
    for (size_t i = 0; i < no_runs.size(); ++i) no_runs[i] = static_cast<char>(i % 2 ? 'x' : (i % 4 ? ' ' : '\0'));
    const std::string cases[] = {
        "",
        std::string(1, ' '),
        std::string(2, '\0'),
        std::string(3, ' '),
        std::string(65, ' '),                 // longest run of the control byte
        std::string(66, '\0'),                // shortest counted run
        std::string(kMaxRecordLength, ' '),   // all blanks, the maximum length
        std::string(kMaxRecordLength, '\0'),  // all zeros
        no_runs,                              // literals only, the maximum length
        std::string(128, 'a'),                // one whole literal piece
        std::string(129, 'a'),
        std::string("  \0\0  \0", 7),         // short runs of both, mixed
        std::string(200, ' ') + std::string(200, '\0') + "end",
    };
    for (const std::string& r : cases) EXPECT_EQ(round_trip(r), r) << "length " << r.size();
    // Worst case grows by one control byte a 128 bytes; padding shrinks to a few.
    EXPECT_LE(stored_form(no_runs).size(), no_runs.size() + no_runs.size() / 128 + 1);
    EXPECT_LE(stored_form(std::string(kMaxRecordLength, ' ')).size(), 3u);
}

TEST(RecordCodec, RandomRecordsComeBackWhole) {
    std::mt19937 random(34);
    for (int n = 0; n < 2000; ++n) {
        std::string r(random() % (n < 1990 ? 600 : kMaxRecordLength + 1), ' ');
        // Runs of blanks, zeros and other bytes of random lengths.
        for (size_t at = 0; at < r.size();) {
            const size_t run = std::min<size_t>(r.size() - at, 1 + random() % 90);
            const int kind = static_cast<int>(random() % 3);
            for (size_t i = 0; i < run; ++i)
                r[at + i] = kind == 0 ? ' ' : kind == 1 ? '\0' : static_cast<char>(random());
            at += run;
        }
        ASSERT_EQ(round_trip(r), r) << "record " << n;
    }
}

TEST(RecordCodec, DamagedFormsAreRefused) {
    const std::string cases[] = {
        std::string("\x05" "abc", 4),          // literal cut short
        std::string("\xBF\x10", 2),            // counted run without its second byte
        std::string("\xFF", 1),
        std::string("\xBF\xFF\xFF\x80", 4),    // more than a record can hold
        std::string("\xFF\x00\x80\xFF\x00\x80", 6),
    };
    for (const std::string& s : cases) EXPECT_FALSE(decodes(s)) << testing::PrintToString(s);
    EXPECT_TRUE(decodes(std::string("\xBF\xFF\xFF", 3)));
}

// Decoding into a buffer of the caller's: the record whole when it fits,
// refused when it does not or when the form is damaged.
TEST(RecordCodec, DecodesIntoABufferThatHoldsIt) {
    using recman::detail::decode_record_into;
    using recman::detail::kDecodeRefused;
    const std::string record = std::string("id") + std::string(70, ' ') + "x" + std::string(5, '\0') + "end";
    const std::string stored = stored_form(record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    std::vector<uint8_t> buffer(record.size() + 8, 0xEE);
    ASSERT_EQ(decode_record_into(bytes, stored.size(), buffer.data(), record.size()), record.size());
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(record.size())), record);
    EXPECT_EQ(buffer[record.size()], 0xEE) << "nothing written past the record";
    EXPECT_EQ(decode_record_into(bytes, stored.size(), buffer.data(), record.size() - 1), kDecodeRefused);
    const std::string cut = stored.substr(0, stored.size() - 1);
    EXPECT_EQ(decode_record_into(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), buffer.data(),
                                 buffer.size()),
              kDecodeRefused);
}

// A file of padded records takes about what their encoded form needs, and
// every record reads back as written.
TEST(RecordCodec, FilesStoreRecordsEncoded) {
    TempDir dir;
    rmtest::Handle h;
    const uint16_t length = 4000;
    ASSERT_EQ(h.create(dir.file("PAD.DAT"), rmtest::file_spec(length, {{{3, 8}}})), 0);
    ASSERT_EQ(h.open(dir.file("PAD.DAT")), 0);
    std::string r(length, ' ');
    std::memcpy(r.data(), &length, 2);
    for (int i = 0; i < 200; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "N%07d", i);
        std::memcpy(r.data() + 2, name, 8);
        r[100 + i] = 'x';
        ASSERT_EQ(h.call(recman::kInsert, r.data(), length, 0), 0);
    }
    char buffer[length];
    ASSERT_EQ(h.call(recman::kGetLast, buffer, length, 0), 0);
    EXPECT_EQ(std::string(buffer, h.length), r);
    ASSERT_EQ(h.close(), 0);
    const auto bytes = std::filesystem::file_size(dir.file("PAD.DAT")) +
                       (std::filesystem::exists(dir.file("PAD.DAT-wal")) ? std::filesystem::file_size(dir.file("PAD.DAT-wal")) : 0);
    EXPECT_LT(bytes, 200u * length / 10);
}

}  // namespace
