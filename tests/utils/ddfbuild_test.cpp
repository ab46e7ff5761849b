// ddfbuild on the demo office: the three dictionary files read back (the
// contact, company and activity files of the one database, their fields
// and key segments), the same files from a second run, and a missing
// template that stops the run with a message instead of a key wait per
// insert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "utils/ddfbuild/ddf_file_layer.h"
#include "utils/ddfbuild/ddf_records.h"
#include "utils/ddfbuild/dictionary_builder.h"

namespace {

// Walks one dictionary file from its first record until a status other than 0. A read error ends
// the loop just as the end of the file does, so callers check the number of records. Record must
// be the type that belongs to the slot, and the slot is closed again so that a later call can
// reuse it.
template <typename Record>
std::vector<Record> read_back(const std::string& path, int slot) {
    std::vector<Record> out;
    EXPECT_EQ(open_ddf_file(path.c_str(), slot), 0) << path;
    Record r{};
    for (int16_t st = first_ddf_record(slot, &r); st == 0; st = next_ddf_record(slot, &r)) out.push_back(r);
    close_ddf_file(slot);
    return out;
}

// Takes exactly n bytes, since these fields are padded with blanks and need not end in a zero
// byte. The expected texts therefore carry their trailing blanks.
std::string text(const char* field, size_t n) { return std::string(field, n); }

// No keys are supplied, so the program has to reach its end without waiting for an operator.
RunResult build_dictionaries(const std::string& db) {
    RunRequest r;
    r.program = "ddfbuild";
    r.directory = db;
    return run_program(r);
}

TEST(Ddfbuild, DescribesTheContactCompanyAndActivityFiles) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {}));
    const RunResult run = build_dictionaries(db);
    ASSERT_EQ(run.exit_code, 0) << run.describe();

    const auto files = read_back<DdfFileRecord>(db + "/file.ddf", kFileDdf);
    ASSERT_EQ(files.size(), 3u);
    // The unary plus passes a promoted copy, so EXPECT_EQ binds no reference to the field inside
    // the record.
    EXPECT_EQ(+files[0].file_id, 100);
    EXPECT_EQ(text(files[0].name, 20), "DEMO_P1 DAT         ");
    EXPECT_EQ(text(files[1].name, 20), "DEMO_P2 DAT         ");
    EXPECT_EQ(+files[2].file_id, 102);
    EXPECT_EQ(text(files[2].location, 12), "DEMO\\P4.DAT ");

    const auto fields = read_back<DdfFieldRecord>(db + "/field.ddf", kFieldDdf);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(text(fields[0].name, 20), "Record Size         ");
    EXPECT_EQ(+fields[0].data_type, kDdfInteger);
    // "Record Size" is an integer of two bytes at the start, which moves the first real field to
    // offset 2.
    EXPECT_EQ(+fields[1].offset, 2) << "the dictionary's first field, after the length word";
    std::vector<DdfFieldRecord> activity;
    for (const DdfFieldRecord& f : fields)
        if (f.file_id == 102) activity.push_back(f);
    // Stops here if the count is wrong, because the checks below index up to activity[12].
    ASSERT_EQ(activity.size(), 13u);
    EXPECT_EQ(text(activity[7].name, 15), "Activity Amount");
    EXPECT_EQ(+activity[7].data_type, kDdfFloat);
    EXPECT_EQ(+activity[7].decimals, 2);
    EXPECT_EQ(+activity[12].data_type, kDdfNote);
    EXPECT_EQ(+activity[12].size, 4740);
    // The note is the last field: from offset 67 its 4740 bytes run to 4807.
    EXPECT_EQ(+activity[12].offset, 67);
    // Field ids go on from one described file to the next without a gap or a restart, so an index
    // record can name its field by the id alone.
    for (size_t i = 1; i < fields.size(); ++i) EXPECT_EQ(+fields[i].field_id, fields[i - 1].field_id + 1);

    const auto segments = read_back<DdfIndexRecord>(db + "/index.ddf", kIndexDdf);
    std::vector<DdfIndexRecord> p4;
    for (const DdfIndexRecord& x : segments)
        if (x.file_id == 102) p4.push_back(x);
    ASSERT_EQ(p4.size(), 3u);
    // The three segments of the P4.DAT key are the fields at positions 1 to 3 of the activity
    // list, in that order.
    EXPECT_EQ(p4[0].field_id, activity[1].field_id);
    EXPECT_EQ(p4[2].field_id, activity[3].field_id);
    EXPECT_EQ(p4[0].flags, 178);
    EXPECT_EQ(p4[1].flags, 162);
    EXPECT_EQ(p4[2].segment, 2);
    // Every key of P1.DAT but key 0 has the record number as its second segment.
    int p1_second_segments = 0;
    for (const DdfIndexRecord& x : segments)
        if (x.file_id == 100 && x.segment == 1) {
            ++p1_second_segments;
            EXPECT_EQ(x.field_id, fields[1].field_id);
            EXPECT_EQ(x.flags, 162);
        }
    // Keeps the loop above from passing without having checked anything, as it would if no key had
    // a second segment.
    EXPECT_EQ(p1_second_segments, 3);

    // Run again: the same files.
    const RunResult second = build_dictionaries(db);
    ASSERT_EQ(second.exit_code, 0) << second.describe();
    const auto again = read_back<DdfFieldRecord>(db + "/field.ddf", kFieldDdf);
    // Must hold before the memcmp, which reads fields.size() records from both lists. Equal counts
    // also show that the second run replaced the records and did not add to them.
    ASSERT_EQ(again.size(), fields.size());
    EXPECT_EQ(std::memcmp(again.data(), fields.data(), fields.size() * sizeof(DdfFieldRecord)), 0);
    EXPECT_EQ(read_back<DdfFileRecord>(db + "/file.ddf", kFileDdf).size(), 3u);
}

// A contact dictionary of two fields named alike, in a database without
// a company file.
constexpr char kTwins[] = R"(
database_settings:
  - {database: DEMO, company_file: N}
dictionaries:
  - database: DEMO
    contact:
      description: "Twins"
      standard: false
      fields:
        - {name: Twin, type: a, length: 4}
        - {name: Twin, type: A, length: 4}
)";

// The second "Twin" gets " A" added, since both fields would otherwise have the same name in
// field.ddf. Without a company file there is no P2.DAT entry, and P4.DAT moves up from id 102 to
// 101: ids are given to the files described, not fixed for each name.
TEST(Ddfbuild, FieldsNamedAlikeAreToldApartAndNoCompanyFileIsDescribed) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {kTwins}));
    const RunResult run = build_dictionaries(db);
    ASSERT_EQ(run.exit_code, 0) << run.describe();
    const auto files = read_back<DdfFileRecord>(db + "/file.ddf", kFileDdf);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(text(files[1].name, 11), "DEMO_P4 DAT");
    EXPECT_EQ(+files[1].file_id, 101);
    const auto fields = read_back<DdfFieldRecord>(db + "/field.ddf", kFieldDdf);
    ASSERT_GE(fields.size(), 3u);
    // Position 0 is the "Record Size" field, so the dictionary's own two fields stand at 1 and 2.
    EXPECT_EQ(text(fields[1].name, 20), "Twin                ");
    EXPECT_EQ(text(fields[2].name, 20), "Twin A              ");
    EXPECT_EQ(+fields[1].flags, 0);
    EXPECT_EQ(+fields[2].flags, 1) << "an upper-case field";
}

TEST(Ddfbuild, AMissingTemplateStopsTheRunWithAMessage) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {}));
    // index.rel is the template for index.ddf. If this removal failed, the run would succeed and
    // the test would say nothing about a missing template.
    ASSERT_EQ(::unlink((db + "/index.rel").c_str()), 0);
    const RunResult run = build_dictionaries(db);
    EXPECT_EQ(run.exit_code, kExitDdfNoTemplate) << run.describe();
    EXPECT_NE(run.err.find("index.ddf cannot be made from its template"), std::string::npos) << run.describe();
}

// The contact dictionary's field list stored longer than a field list can
// be: the other files are still described, but the run is no success.
TEST(Ddfbuild, ADamagedFieldListIsAFailure) {
    TempDir tmp;
    const std::string db = tmp.file("db");
    ASSERT_TRUE(build_demo_office(db, {}));
    {
        // 600 bytes more than a DictionaryRecord can hold, with zeros behind the part read from
        // the real record.
        std::vector<unsigned char> bytes(sizeof(DictionaryRecord) + 600, 0);
        close_all_files();
        init_file_table();
        int rw = 0;
        ASSERT_EQ(open_file(&rw, (db + "/DEMO/DDB.SYS").c_str(), kModeNormal), 0);
        ASSERT_EQ(read_record(rw, kContactDictionaryKey, bytes.data(), sizeof(DictionaryRecord)), 0);
        // The first two bytes of the record are its length word. It is set to the enlarged size,
        // and the same size is written, so the record agrees with itself and only its excess
        // length is wrong.
        const uint16_t length = static_cast<uint16_t>(bytes.size());
        std::memcpy(bytes.data(), &length, sizeof length);
        ASSERT_EQ(write_record_bytes(rw, kContactDictionaryKey, bytes.data(), bytes.size()), 0);
        // Everything is closed before the program opens the same database.
        close_all_files();
    }
    const RunResult run = build_dictionaries(db);
    EXPECT_EQ(run.exit_code, kExitDdfIncomplete) << run.describe();
    EXPECT_NE(run.err.find("The field list of DDB.SYS is damaged"), std::string::npos) << run.describe();
    // The contact file keeps its entry in file.ddf even though its field list could not be used;
    // only the exit code and the message tell of the damage.
    EXPECT_EQ(read_back<DdfFileRecord>(db + "/file.ddf", kFileDdf).size(), 3u);
}

// The directory is left empty, without the demo office, so the run already fails on the volume
// file.
TEST(Ddfbuild, NoVolumeFileEndsWithCodeOne) {
    TempDir tmp;
    const RunResult run = build_dictionaries(tmp.path());
    EXPECT_EQ(run.exit_code, kExitDdfNoVolume) << run.describe();
    EXPECT_NE(run.err.find("VOLUME.SYS cannot be opened"), std::string::npos) << run.describe();
}

// The database name loses its trailing blanks, an underscore joins it to the file name, the dot
// becomes a blank, and the result is padded or cut to 20 characters. With a 16-letter name, "_P4 "
// fills the last four places and "DAT" is lost.
TEST(Ddfbuild, FileNamesTakeTheDotRule) {
    EXPECT_EQ(ddf_file_name("DEMO      ", "P1.DAT"), "DEMO_P1 DAT         ");
    EXPECT_EQ(ddf_file_name("ABCDEFGHIJ", "P2.DAT"), "ABCDEFGHIJ_P2 DAT   ");
    EXPECT_EQ(ddf_file_name("ABCDEFGHIJKLMNOP", "P4.DAT"), "ABCDEFGHIJKLMNOP_P4 ");
}

}  // namespace
