// The sample builder: a fixture from a short description, read back through
// the file layer, with the key paths of the standard layout.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
databases:
  - {name: TEST, data_dir: DATA, definitions_dir: DEFS}
records:
  - file: VOLUME.SYS
    length: 300
    fill: " "
    fields:
      - {at: 2, text: "01TEST", width: 12}
      - {at: 14, text: "Fixture Office", width: 30}
  - file: P7.DAT
    length: 64
    fields: [{at: 2, text: "WEEKLY    01"}]
)";

TEST(SampleDb, BuildsTheLayoutAndTheRecordsOfADescription) {
    TempDir tmp;
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(kFixture, "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
    for (const char* f : {"db/MENU.SYS", "db/VOLUME.SYS", "db/UPPER.ALT", "db/BTPARMS.SYS", "db/DATA/P1.DAT",
                          "db/DATA/BTPARMS.SYS", "db/DATA/P4.DAT", "db/DEFS/P7.DAT", "db/DEFS/CP7.DAT"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;

    std::filesystem::current_path("db");
    init_file_table();
    int vol = 0;
    ASSERT_EQ(open_file(&vol, "VOLUME.SYS", kModeReadOnly), 0);
    std::vector<char> rec(300);
    ASSERT_EQ(read_record(vol, "01TEST      ", rec.data()), 0);
    EXPECT_EQ(std::string(rec.data() + 14, 14), "Fixture Office");
    int tasks = 0;
    ASSERT_EQ(open_file(&tasks, "DEFS\\P7.DAT", kModeReadOnly), 0);
    EXPECT_EQ(read_record(tasks, "WEEKLY    01", rec.data()), 0);

    // P1.DAT has its five key paths; the last, the company number, allows duplicates.
    int p1 = 0;
    ASSERT_EQ(open_file(&p1, "DATA\\P1.DAT", kModeReadOnly), 0);
    std::vector<unsigned char> stat(1024);
    uint16_t len = 1024;
    unsigned char key[256] = {};
    ASSERT_EQ(call_record_manager(recman::kStat, file_block(p1)->position_block, stat.data(), &len, key, 0), 0);
    recman::FileSpec fs;
    std::memcpy(&fs, stat.data(), sizeof fs);
    EXPECT_EQ(fs.key_count, 5);
    EXPECT_EQ(file_block(p1)->max_record_length, 5290);
    close_all_files();
    std::filesystem::current_path("..");
}

TEST(SampleDb, ABadDescriptionIsRefusedWithItsReason) {
    TempDir tmp;
    struct Case {
        const char* yaml;
        const char* reason;
    };
    const Case cases[] = {
        {"databases: [{name: X", "description"},
        {"- just a list", "map of sections"},
        {"records: [{file: VOLUME.SYS, length: 20, fields: [{at: 18, text: \"TOO LONG\"}]}]", "runs past"},
        {"records: [{file: VOLUME.SYS, length: 1}]", "length"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(sampledb::build(c.yaml, "bad", &errors), 1) << c.yaml;
        ASSERT_FALSE(errors.empty()) << c.yaml;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
}

TEST(SampleDb, TheBuiltInDemoBuilds) {
    TempDir tmp;
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(sampledb::demo_description(), "demo", &errors), 0)
        << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(std::filesystem::exists("demo/DEMO/P1.DAT"));
}

}  // namespace
