// `btrieve --dump FILE [KEY]`: every record as callers see it (address,
// length, bytes in hex), in key order or as the records lie, the same for
// a file of the old stored form and one of the new; refusals exit nonzero.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/recman_client.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

using namespace recman;
using rmtest::Handle;

namespace {

// Each byte gives two lowercase digits, high half first, so the bytes 0x0A 0xFF become "0aff"; no
// bytes give an empty string.
std::string hex(const char* data, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed: without the cast, byte 0xFF would be -1 and index before the
        // start of kHex.
        out += kHex[static_cast<unsigned char>(data[i]) >> 4];
        out += kHex[static_cast<unsigned char>(data[i]) & 15];
    }
    return out;
}

// The dump's lines as this process reads the file along `key` (-1: steps).
std::string walk_as_dump(const std::string& path, int key) {
    Handle h;
    EXPECT_EQ(h.open(path), kOk);
    std::string out;
    char buffer[4096];
    // A negative key picks the step operations, which go through the records as they lie and pass
    // key number 0; any other value reads along that key.
    const uint16_t first = key < 0 ? kStepFirst : kGetFirst, next = key < 0 ? kStepNext : kGetNext;
    // Any status but kOk ends the walk, an error as well as the end of the file, so the caller
    // counts the lines to catch a walk that stopped early.
    for (int16_t s = h.call(first, buffer, sizeof buffer, key < 0 ? 0 : key); s == kOk;
         s = h.call(next, buffer, sizeof buffer, key < 0 ? 0 : key)) {
        // Taken before position_of() uses the same handle, so the printed length and the hex both
        // describe the record just read.
        const uint16_t length = h.length;
        out += std::to_string(h.position_of()) + ' ' + std::to_string(length) + ' ' + hex(buffer, length) + '\n';
    }
    h.close();
    return out;
}

RunResult dump(const std::vector<std::string>& args) {
    RunRequest r;
    r.program = "btrieve";
    r.args = args;
    // The option goes in front of the caller's arguments; an empty list therefore runs the program
    // with --dump alone.
    r.args.insert(r.args.begin(), "--dump");
    return run_program(r);
}

TEST(BtrieveDump, PrintsRecordsAsCallersSeeThemInEitherForm) {
    TempDir dir;
    const std::string old_file = dir.file("OLD.DAT"), new_file = dir.file("NEW.DAT");
    std::filesystem::copy_file(std::string(PELLMARK_SOURCE_DIR) + "/tests/platform/fixtures/old_form.dat", old_file);
    // The same records in a file of the new form, written in the same order.
    {
        Handle old_h, new_h;
        ASSERT_EQ(old_h.open(old_file), kOk);
        char spec[1024];
        ASSERT_EQ(old_h.call(kStat, spec, sizeof spec, 0), kOk);
        // The stat reply, cut to the length returned, serves as the start of the new file's create
        // buffer; the collating sequence is appended to it below.
        std::vector<uint8_t> create(spec, spec + old_h.length);
        const std::vector<uint8_t> table = rmtest::upper_table();
        recman::CollatingSequence cs{};
        cs.signature = 0xAC;
        std::memcpy(cs.name, "UPPER   ", 8);
        std::memcpy(cs.table, table.data(), 256);
        create.insert(create.end(), reinterpret_cast<uint8_t*>(&cs), reinterpret_cast<uint8_t*>(&cs) + sizeof cs);
        ASSERT_EQ(new_h.create(new_file, create), kOk);
        ASSERT_EQ(new_h.open(new_file), kOk);
        char buffer[4096];
        // Inserting in step order matters: the expected text comes from the old file alone, so
        // record order and addresses must agree in both files.
        for (int16_t s = old_h.call(kStepFirst, buffer, sizeof buffer, 0); s == kOk;
             s = old_h.call(kStepNext, buffer, sizeof buffer, 0))
            ASSERT_EQ(new_h.call(kInsert, buffer, old_h.length, 0), kOk);
        old_h.close();
        new_h.close();
    }
    for (int key : {-1, 0, 1}) {
        const std::string expected = walk_as_dump(old_file, key);
        // Without this count, an empty or shortened walk could match an equally short dump.
        ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 20);
        for (const std::string& file : {old_file, new_file}) {
            const RunResult r = dump(key < 0 ? std::vector<std::string>{file}
                                             : std::vector<std::string>{file, std::to_string(key)});
            EXPECT_EQ(r.exit_code, 0) << r.describe();
            EXPECT_EQ(r.out, expected) << file << " key " << key;
        }
    }
}

TEST(BtrieveDump, RefusesWhatItCannotDump) {
    TempDir dir;
    write_file(dir.file("TEXT.DAT"), "not a record-manager file");
    // A file that cannot be dumped gives 1, wrong arguments 64. The third case has both faults and
    // expects 64, so the key must be checked first.
    const struct {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{dir.file("MISSING.DAT")}, 1},
        {{dir.file("TEXT.DAT")}, 1},
        {{dir.file("TEXT.DAT"), "x"}, 64},
        {{}, 64},
    };
    for (const auto& c : cases) {
        const RunResult r = dump(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
