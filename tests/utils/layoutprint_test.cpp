// layoutprint: the file-layout printout byte for byte through the printer
// set-up into a file, for a two-field dictionary and for one of 60 fields
// (the page break after 49 field lines); the section's lines in process
// for the cases a stored record can bring (a tiny integer first, a type
// outside the letters, a count beyond the record).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dictionary/field_dictionary.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "utils/layoutprint/layout_printout.h"

namespace {

// A dictionary file of its own, registered beside the control files, with
// "F" records below the field lists as a real one has.
std::string dictionary_fixture(const std::string& file, int fields) {
    // The fixed part is 64 bytes, but records may grow to 8192: the list of 60 fields needs 62 +
    // 22 * 60 = 1382.
    std::string y = "files:\n  - {name: " + file + ", where: install, fixed: 64, max: 8192, keys: [[{at: 2, len: 16, alt: false}]]}\n";
    y += "records:\n";
    y += "  - {file: " + file + ", length: 64, fields: [{at: 2, text: FNAME, width: 16}]}\n";
    // A head of 62 bytes and then 22 for each field, so two fields make 106. The zero fill covers
    // the bytes that no entry below sets.
    y += "  - file: " + file + "\n    length: " + std::to_string(62 + 22 * fields) + "\n    fill: \"\\0\"\n    fields:\n";
    y += "      - {at: 2, text: fTWO, width: 4}\n";
    y += "      - {at: 18, text: \"Two fields\", width: 30}\n";
    y += "      - {at: 48, text: TWO.DAT, width: 10}\n";
    y += "      - {at: 58, u16: " + std::to_string(fields) + "}\n";
    // The described record's length: a two-byte length word and 12 bytes for each field. Two
    // fields give the 26 seen in the printout.
    y += "      - {at: 60, u16: " + std::to_string(2 + 12 * fields) + "}\n";
    for (int i = 0; i < fields; ++i) {
        const int at = 62 + 22 * i;
        char name[16];
        std::snprintf(name, sizeof name, i == 0 ? "Name" : "Field %d", i + 1);
        y += "      - {at: " + std::to_string(at + 1) + ", text: \"" + name + "\", width: 15}\n";
        // Type 0 is printed as "a" and type 7 as "N", so the first row differs from all the
        // others.
        y += "      - {at: " + std::to_string(at + 16) + ", u8: " + std::to_string(i == 0 ? 0 : 7) + "}\n";
        y += "      - {at: " + std::to_string(at + 17) + ", u8: " + std::to_string(i == 0 ? 10 : 8) + "}\n";
        y += "      - {at: " + std::to_string(at + 18) + ", u8: " + std::to_string(i == 0 ? 0 : 2) + "}\n";
        // Stored offsets leave out the length word and count from 0, while printed positions
        // include it and count from 1. Offset 12 is therefore printed as 15, and field 49, at 576,
        // as 579.
        y += "      - {at: " + std::to_string(at + 20) + ", u16: " + std::to_string(12 * i) + "}\n";
    }
    return y;
}

// The clock is fixed because the heading prints date and time. A wrong exit code is reported
// without stopping, so the output file is still read and compared.
std::string print_layout(const std::string& db, const std::string& file, const std::string& output) {
    RunRequest r;
    r.program = "layoutprint";
    r.directory = db;
    r.faketime = "2026-12-27 10:30:00";
    r.keys = "\"" + file + "\" Enter \"F\" \"" + output + "\" Up \"DOTMAT\" F9";
    const RunResult run = run_program(r);
    EXPECT_EQ(run.exit_code, 0) << run.describe();
    return read_file(db + "/" + output);
}

constexpr char kHead[] =
    "12/27/26 10:30            File Layout            TWO\r\n"
    "--------------------------------------------------------------------------------\r\n";
// Kept apart from the heading because it is printed again at the top of each following page,
// without the title lines.
constexpr char kColumns[] =
    "                                       Starting\r\n"
    "  Field Name       Type   Len   Dec    Position\r\n";
// Expected before the first line and again after the last form feed. The hex escape ends at '@',
// which is not a hex digit.
constexpr char kReset[] = "\x1b@";

TEST(Layoutprint, TwoFieldsByteForByte) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {dictionary_fixture("TWO.DIC", 2)}));
    // The "Record Size" row is not in the stored dictionary; the printout adds it for the length
    // word at position 1, and it is not counted in "Number of Fields".
    const std::string expected = std::string(kReset) + kHead +
                                 "Number of Fields: 2  Record Length: 26\r\n"
                                 "File Desc: Two fields                       Real File Name: TWO.DAT   \r\n"
                                 "--------------------------------------------------------------------------------\r\n" +
                                 kColumns +
                                 "  Record Size       Int     2               1\r\n"
                                 "  Name               a     10     0         3\r\n"
                                 "  Field 2            N      8     2        15\r\n"
                                 "\f" + kReset;
    EXPECT_EQ(print_layout(db, "TWO.DIC", "LAYOUT.TXT"), expected);
}

// The first page holds the "Record Size" row, Name and fields 2 to 49; the added row does not use
// up one of the 49. Fields 50 to 60 leave 11 rows for the second page.
TEST(Layoutprint, SixtyFieldsBreakAfterFortyNineFieldLines) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {dictionary_fixture("SIXTY.DIC", 60)}));
    const std::string out = print_layout(db, "SIXTY.DIC", "SIXTY.TXT");
    const size_t page = out.find('\f');
    ASSERT_NE(page, std::string::npos);
    const std::string first = out.substr(0, page), second = out.substr(page + 1);
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(first, "Field "), 48u + 1u) << "Name and Field 2 to Field 49, with the heading's \"Field Name\"";
    EXPECT_NE(first.find("  Field 49           N      8     2       579\r\n"), std::string::npos) << first;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(second.rfind(kColumns, 0), 0u) << "the column headings open the next page";
    EXPECT_EQ(count(second, "    N      8     2"), 11u);
    EXPECT_NE(second.find("  Field 60           N      8     2       711\r\n\f"), std::string::npos) << second;
}

// On Linux, each write to /dev/full fails as if no space were left. The last Enter answers the
// message, and print_layout is not used because it expects exit code 0.
TEST(Layoutprint, AFullDiskIsAFailure) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {dictionary_fixture("TWO.DIC", 2)}));
    RunRequest r;
    r.program = "layoutprint";
    r.directory = db;
    r.keys = "\"TWO.DIC\" Enter \"F\" \"/dev/full\" Up \"DOTMAT\" F9 Enter";
    const RunResult run = run_program(r);
    EXPECT_EQ(run.exit_code, 7) << run.describe();
    EXPECT_TRUE(any_screen_shows(run, "disk is full")) << run.describe();
}

// The record's own length limits the fields printed: it covers the head and two entries, so the
// stored count of 500 comes out as 2 and no entry beyond the record is read.
TEST(Layoutprint, SectionLinesStayWithinTheRecord) {
    DictionaryRecord r{};
    std::memcpy(r.description, "Odd", 3);
    r.field_count = 500;   // more than the record holds
    r.length = static_cast<uint16_t>(kDictionaryHeadSize + 2 * sizeof(FieldEntry));
    // Type 14, with a length of 1, is the tiny integer printed as "i". Standing first, it
    // suppresses the "Record Size" row. Type 99 in the next entry has no letter and is printed as
    // "?".
    r.entries[0] = FieldEntry{0, {}, 14, 1, 0, 0, 0};
    r.entries[1] = FieldEntry{0, {}, 99, 4, 0, 0, 1};
    // Names fill their 15 bytes with blanks and have no closing zero.
    std::memcpy(r.entries[0].name, "Tiny           ", 15);
    std::memcpy(r.entries[1].name, "Odd            ", 15);
    const std::vector<std::string> lines = layout_section_lines(r, "12/27/26 10:30", "ODD");
    ASSERT_EQ(lines.size(), 9u) << "7 heading lines, no Record Size row for a tiny integer first, 2 fields";
    EXPECT_EQ(lines[2], "Number of Fields: 2  Record Length: 0");
    EXPECT_EQ(lines[7].substr(0, 23), "  Tiny               i ");
    EXPECT_EQ(lines[8].substr(0, 23), "  Odd                ? ");
}

}  // namespace
