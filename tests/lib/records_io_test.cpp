// The shared records written and read through the file layer under their
// keys, in files made with the installation's standard layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Writes records into a newly built, empty DEMO database and reads them back under their keys.
// Each test gets its own directory and files, so records from one test cannot be found by another.
// The tests fill a record with blanks, set its length word and key fields, write it, and compare
// what comes back. They also check the refusals: status 4 for a key that is not there, and
// kRecordTooLong for a length that does not fit.
class RecordFiles : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build("databases: [{name: DEMO, data_dir: DEMO}]", dir_.path(), &errors), 0)
            << (errors.empty() ? "" : errors.front());
        init_file_table();
    }
    // Runs before dir_ is destroyed, so the files are closed by the time their directory goes.
    void TearDown() override { close_all_files(); }
    int open(const char* path) {
        int h = 0;
        EXPECT_EQ(open_file(&h, path, kModeNormal), 0) << path;
        return h;
    }
    TempDir dir_;
};

// The length is a parameter so that a test can pass one that does not fit; it is set after the
// blank fill, which would overwrite it.
ContactRecord contact(const char* number, uint16_t length) {
    ContactRecord c;
    std::memset(&c, ' ', sizeof c);
    c.length = length;
    put_text(c.record_number, number);
    put_text(c.last_name, "Okafor");
    put_text(c.company_number, "         1");
    return c;
}

TEST_F(RecordFiles, ContactsAndCompaniesGoUnderTheirNumbers) {
    const int p1 = open("DEMO\\P1.DAT");
    const ContactRecord written = contact("        17", 450);
    ASSERT_EQ(write_contact(p1, written), 0);
    ContactRecord read;
    // The 0x5A fill shows which bytes the read touched: with a length of 450, offsets 0 to 449 are
    // replaced and offset 450 must keep its fill.
    std::memset(&read, 0x5A, sizeof read);
    ASSERT_EQ(read_contact(p1, "        17", read), 0);
    EXPECT_EQ(std::memcmp(&read, &written, 450), 0);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&read)[450], 0x5A);  // nothing past the length word

    ContactRecord untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(read_contact(p1, "        18", untouched), 4);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&untouched)[0], 0x5A);

    const int p2 = open("DEMO\\P2.DAT");
    CompanyRecord company;
    std::memset(&company, ' ', sizeof company);
    company.length = 300;
    put_text(company.company_number, "         1");
    put_text(company.address_block.company_name, "Casco Bay Marine Supply");
    ASSERT_EQ(write_company(p2, company), 0);
    CompanyRecord back{};
    ASSERT_EQ(read_company(p2, "         1", back), 0);
    EXPECT_EQ(field_text(back.address_block.company_name), "Casco Bay Marine Supply");
}

TEST_F(RecordFiles, LengthWordsThatDoNotFitAreRefusedBeforeWriting) {
    const int p1 = open("DEMO\\P1.DAT");
    // Lengths 0 and 1 cannot even cover the two-byte length word, and the last is one past the
    // buffer. The braces make the compiler reject a constant that does not fit in 16 bits.
    for (uint16_t bad : {uint16_t{0}, uint16_t{1}, uint16_t{kRecordBufferSize + 1}}) {
        const ContactRecord c = contact("        20", bad);
        EXPECT_EQ(write_contact(p1, c), kRecordTooLong) << bad;
    }
    ContactRecord probe;
    // Status 4 proves that none of the refused writes left a record behind.
    EXPECT_EQ(read_contact(p1, "        20", probe), 4);
}

TEST_F(RecordFiles, ActivitiesTakeTheirLengthFromTheNotes) {
    const int p4 = open("DEMO\\P4.DAT");
    ActivityRecord a;
    std::memset(&a, ' ', sizeof a);
    put_text(a.record_number, "        17");
    put_text(a.activity_date, "19941024");
    a.sequence = 0;
    pack_note_lines(a, nullptr, 0);
    // The length word still holds blanks here; write_activity works it out from the notes and
    // stores it in the caller's record.
    ASSERT_EQ(write_activity(p4, a), 0);
    EXPECT_EQ(+a.length, 128);

    const std::string full(78, 'q');
    // These are views into full, which must therefore outlive them. Sixty lines of 78 characters,
    // each with a terminator, take 4740 bytes.
    const std::vector<std::string_view> lines(60, full);
    a.sequence = 1;  // same contact and date: a second record
    pack_note_lines(a, lines.data(), lines.size());
    ASSERT_EQ(write_activity(p4, a), 0);
    EXPECT_EQ(+a.length, 4807);

    ActivityRecord first{}, second{};
    ASSERT_EQ(read_activity(p4, "        17", "19941024", 0, first), 0);
    // Number and date are the same for both records, so the sequence alone tells them apart.
    ASSERT_EQ(read_activity(p4, "        17", "19941024", 1, second), 0);
    EXPECT_EQ(+first.length, 128);
    EXPECT_EQ(note_line(first, 0), "");
    EXPECT_EQ(+second.length, 4807);
    EXPECT_EQ(note_line(second, 59), full);
}

// A code record of the table, blank but for its length word and key.
template <typename Record>
Record code_record(char table, const char* code) {
    Record r;
    std::memset(&r, ' ', sizeof r);
    r.length = code_record_length(table);
    // Clears the blanks from the key, because the unused bytes after the code must be zero for the
    // lookup to match.
    std::memset(r.key, 0, sizeof r.key);
    r.key[0] = table;
    std::memcpy(r.key + 1, code, std::strlen(code));
    return r;
}

TEST_F(RecordFiles, CodesAreFoundUnderTheLetterAndTheCodeWithZeroPadding) {
    const int p3 = open("DEMO\\P3.DAT");
    CodeRecord state = code_record<CodeRecord>('3', "NY");
    put_text(state.description, "New York");
    ASSERT_EQ(write_code(p3, &state), 0);

    CodeRecord found{};
    ASSERT_EQ(read_code(p3, '3', "NY", found), 0);
    EXPECT_EQ(code_description(found), "New York");
    EXPECT_EQ(+found.length, 32);
    EXPECT_EQ(read_record(p3, "3NY       ", nullptr), 4);  // blanks are not the padding

    RepRecord rep = code_record<RepRecord>('2', "JDS");
    put_text(rep.title, "Senior Account Manager");
    ASSERT_EQ(write_code(p3, &rep), 0);
    RepRecord back{};
    ASSERT_EQ(read_code(p3, '2', "JDS", back), 0);
    EXPECT_EQ(field_text(back.title), "Senior Account Manager");
}

TEST_F(RecordFiles, HeadsOfLongerRecordsAndRefusalsOfRecordsTooLongForTheirType) {
    const int volume = open("VOLUME.SYS");
    std::vector<unsigned char> big(3000, 'b');
    // The length word is stored low byte first: 3000 is 0x0BB8, so 0xB8 comes before 0x0B.
    big[0] = 3000 & 0xFF;
    big[1] = 3000 >> 8;
    std::memcpy(big.data() + 2, "01DEMO      ", 12);
    ASSERT_EQ(write_record(volume, "01DEMO      ", big.data(), big.size()), 0);

    DatabaseRecord head;
    std::memset(&head, 0, sizeof head);
    // The final true accepts a record longer than the buffer and fills the buffer with its head.
    ASSERT_EQ(read_stored(volume, volume_key(kDatabaseKind, "DEMO"), &head, sizeof head, true), 0);
    EXPECT_EQ(head.company_file_in_use, 'b');
    CodeRecord small;
    std::memset(&small, 0x11, sizeof small);
    // Without that flag the same record is refused, and the 0x11 fill must survive in the caller's
    // buffer.
    EXPECT_EQ(read_stored(volume, volume_key(kDatabaseKind, "DEMO"), &small, sizeof small), kRecordTooLong);
    EXPECT_EQ(+small.length, 0x1111);
}

TEST_F(RecordFiles, DefinitionHeadsAreKeyedByKindAndCode) {
    const int p5 = open("DEMO\\P5.DAT");
    DefinitionHeader h;
    std::memset(&h, ' ', sizeof h);
    h.length = 100;
    h.kind = 'R';
    put_text(h.code, "SALES");
    put_text(h.title, "Sales by rep");
    ASSERT_EQ(write_record(p5, definition_key('R', "SALES").c_str(), &h), 0);
    DefinitionHeader back{};
    ASSERT_EQ(read_definition_header(p5, 'R', "SALES", back), 0);
    EXPECT_EQ(field_text(back.title), "Sales by rep");
    // The same code under another kind is not found, so the kind is part of the key.
    EXPECT_EQ(read_definition_header(p5, 'L', "SALES", back), 4);
}

}  // namespace
