// The sample builder: a fixture from a short description, read back through
// the file layer, with the key paths of the standard layout; descriptions
// it refuses before writing; the field listing of a database; definitions
// added to a database that exists; an office of each word-processor kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "letters/letter_records.h"
#include "letters/merge_documents.h"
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

// A description that does not fit its field is refused by the checks
// before anything is written: the directory is not even made.
TEST(SampleDb, ABadDescriptionIsRefusedWithItsReason) {
    TempDir tmp;
    struct Case {
        const char* yaml;
        const char* reason;
        bool writes_nothing;
    };
    const Case cases[] = {
        {"databases: [{name: X", "description", true},
        {"- just a list", "map of sections", true},
        {"records: [{file: VOLUME.SYS, length: 20, fields: [{at: 18, text: \"TOO LONG\"}]}]", "runs past", false},
        {"records: [{file: VOLUME.SYS, length: 1}]", "length", false},
        {"codes: {\"I\": [[MFG, Manufacturing], [HOS, \"Hotels and restaurants\"]]}", "I HOS", true},
        {"codes: {\"7\": [[PRES, \"President of the board of directors\"]]}", "7 PRES", true},
        {"countries: [{code: US, name: \"United States of North America\"}]", "6 US", true},
        // Cut to its field, the name would be another file, the command another command.
        {"databases: [{name: T}]\ntask_lists: [{name: L, steps: [{type: REPORT, code: R, output: {device: F, file: "
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ1.TXT}}]}]", "L step 1: an output file name holds at most 30", false},
        {"databases: [{name: T}]\nexports: [{code: E, file: \"ABCDEFGHIJ\\\\ABCDEFGHIJ\\\\ABCDEFGH.ACD\"}]",
         "export E: a file name holds at most 30", false},
        {"databases: [{name: T}]\ntask_lists: [{name: L, steps: [{type: DOS, command: \"COPY CONTACTS.DAT BACKUP.DAT & "
         "DEL CONTACTS.OLD & DEL CONTACTS.TMP & DEL CONTACTS.BAK\"}]}]", "L step 1: a DOS command holds at most 79", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(sampledb::build(c.yaml, "bad", &errors), 1) << c.yaml;
        ASSERT_FALSE(errors.empty()) << c.yaml;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        if (c.writes_nothing) {
            EXPECT_FALSE(std::filesystem::exists("bad")) << c.yaml;
        }
        std::filesystem::remove_all("bad");
    }
    std::vector<std::string> errors;
    EXPECT_EQ(sampledb::build("databases: [{name: T}]\ncodes: {\"7\": [[ADMIN, Administrative Assistant]]}", "good", &errors), 0)
        << (errors.empty() ? "" : errors[0]);
}

// The demo builds; its field listing numbers the fields as the reports and
// letters do, with the code table of each coded field.
TEST(SampleDb, TheBuiltInDemoBuildsAndListsItsFieldNumbers) {
    TempDir tmp;
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(sampledb::demo_description(), "demo", &errors), 0)
        << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(std::filesystem::exists("demo/DEMO/P1.DAT"));

    std::string listing;
    ASSERT_EQ(sampledb::list_fields("demo", &listing, &errors), 0) << (errors.empty() ? "" : errors[0]);
    for (const char* line : {
             "DEMO contacts (DDB.SYS, fields 21 to 71)\n",
             "\n   4-11  Address lines 1 to 8 (37 characters each)\n",
             "\n     12  Activity Date    Date                     8\n",
             "\n     22  Company Name     Alpha                   30\n",
             "\n     27  State            ALPHA                    2    3\n",
             "\n     57  Industry         ALPHA                    3    I\n",
             "\n     65  Annual Sales     Dollar                   8.2\n",
             "\n  73-81  Calculated fields T1 to T9 of a report\n",
             "DEMO companies (DCB.SYS, fields 21 to 46)\n",
             "\n  12-20  (no value in company reports)\n",
             "\n     45  Customer Since   Date                     8\n",
         })
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    EXPECT_EQ(sampledb::list_fields("nowhere", &listing, &errors), 1);
}

const char* kLetterFixture = R"(
databases:
  - {name: TEST, data_dir: DATA}
database_settings:
  - {database: TEST}
contacts:
  - {number: "1", last: Ames}
letters:
  - code: OLD
    title: "Stays as it is"
    pages: [{lines: ["Old"]}]
)";

class AddToDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(kLetterFixture, "db", &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    static int add(const std::string& yaml, bool replace, std::vector<std::string>* errors) {
        return sampledb::add(yaml, "db", replace, errors);
    }
    // Which of the keys the file of the database holds, as "A B ".
    static std::string held(const char* file, const std::vector<std::string>& keys) {
        std::filesystem::current_path("db");
        init_file_table();
        int handle = 0;
        std::string found;
        if (open_file(&handle, (std::string("DATA\\") + file).c_str(), kModeReadOnly) == 0)
            for (const std::string& key : keys)
                if (read_record(handle, key.c_str(), nullptr) == 0) found += key + " ";
        close_all_files();
        std::filesystem::current_path("..");
        return found;
    }
    // Which of the pages 1 to 3 of letter `code` P6.DAT holds, as "1 2 ".
    static std::string pages_of(const std::string& code) {
        std::string letter = "L" + code;
        letter.resize(kLetterKeyLength, ' ');
        std::string pages;
        for (int n = 1; n <= 3; ++n)
            if (!held("P6.DAT", {letter_page_key(letter.c_str(), n).c_str()}).empty()) pages += std::to_string(n) + " ";
        return pages;
    }
    TempDir tmp_;
};

// The contacts stay as they were; a replaced letter keeps none of the
// pages the new one does not have.
TEST_F(AddToDatabase, ALetterIsAddedAndReplacedWithItsPages) {
    const std::string contacts = read_file("db/DATA/P1.DAT");
    std::vector<std::string> errors;
    // A database without dictionaries takes a task list too.
    ASSERT_EQ(add("letters: [{code: NEW, pages: [{lines: [One]}, {lines: [Two]}, {lines: [Three]}]}]\n"
                  "task_lists: [{name: SEND, steps: [{type: LETTER, code: NEW}]}]",
                  false, &errors),
              0)
        << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(pages_of("NEW"), "1 2 3 ");
    EXPECT_EQ(pages_of("OLD"), "1 ");
    EXPECT_EQ(read_file("db/DATA/P1.DAT"), contacts);

    ASSERT_EQ(add("letters: [{code: NEW, pages: [{lines: [Only]}]}]", true, &errors), 0);
    EXPECT_EQ(pages_of("NEW"), "1 ");
    EXPECT_EQ(pages_of("OLD"), "1 ");
}

// A replaced task list keeps neither the selection nor the step parameters
// that the new one does not have.
TEST_F(AddToDatabase, AReplacedTaskListKeepsOnlyItsOwnRecords) {
    const std::vector<std::string> keys = {"SEND      ", "SEND      01", "SEND      02", "SEND      10",
                                           "SEND      11"};
    std::vector<std::string> errors;
    ASSERT_EQ(add("task_lists: [{name: SEND, selection: F, formula: A, conditions: [{line: A, field: 26, text: X}],\n"
                  "  steps: [{type: DOS, command: one}, {type: DOS, command: two}]}]",
                  false, &errors),
              0)
        << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(held("P7.DAT", keys), "SEND       SEND      01 SEND      02 SEND      10 SEND      11 ");
    ASSERT_EQ(add("task_lists: [{name: SEND, steps: [{type: PAUSE}, {type: DOS, command: two}]}]", true, &errors), 0)
        << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(held("P7.DAT", keys), "SEND       SEND      02 SEND      11 ");
}

// Nothing is written when one definition is refused, whichever it is.
TEST_F(AddToDatabase, RefusesWhatItDoesNotAddAndWritesNothing) {
    struct Case {
        const char* yaml;
        const char* reason;
    };
    const Case cases[] = {
        {"letters: [{code: NEW, pages: [{lines: [x]}]}, {code: OLD, pages: [{lines: [y]}]}]", "letter OLD is in"},
        {"letters: [{code: NEW, pages: [{lines: [x]}]}]\ncontacts: [{number: \"2\", last: Bell}]", "not contacts"},
        {"letters: [{code: NEW, pages: [{lines: [x]}]}, {code: FAR, database: NOPE}]", "letter FAR names no database"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(add(c.yaml, false, &errors), 1) << c.yaml;
        ASSERT_FALSE(errors.empty()) << c.yaml;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_EQ(pages_of("NEW"), "") << c.yaml;
    }
    std::vector<std::string> errors;
    EXPECT_EQ(sampledb::add("letters: []", "nowhere", false, &errors), 1);
}

}  // namespace

// An office of each word-processor kind: every letter's document in the
// kind's format, whose fields the kind's merge lists, and the templates.
TEST(SampleDb, AnOfficeOfEachWordProcessorKindHasItsDocuments) {
    TempDir tmp;
    for (char kind : {'1', '2', '3', '4', '5'}) {
        SCOPED_TRACE(std::string("kind ") + kind);
        std::vector<std::string> errors;
        const std::string dir = std::string("office") + kind;
        ASSERT_EQ(sampledb::build(sampledb::office_description(kind), dir, &errors), 0)
            << (errors.empty() ? "" : errors[0]);
        const std::string document = read_file(dir + "/DOCS/DEMO/INTRO1.DOC");
        MergeNameList names;
        if (kind == '1') scan_doc_names(document, names);
        else if (kind == '4') scan_dot_names(document, names);
        else scan_codes_names(kind, document, names);
        const std::string f = kind == '1' ? "F" : "FLD";
        const std::string rep = kind == '1' || kind == '4' ? "S" : ".";
        std::vector<std::string> expected = {f + "1", f + "4", f + "5"};
        ASSERT_GE(names.names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.names.begin(), names.names.begin() + 3), expected);
        EXPECT_NE(std::find(names.names.begin(), names.names.end(), f + "57D"), names.names.end());
        EXPECT_NE(std::find(names.names.begin(), names.names.end(), f + "43" + rep + "1"), names.names.end());
        for (const char* file : {"MERGELTR.DOC", "RUN-WP.MAC", "FAX-WP.MAC", "wpdemo", "run-wp", "FREE-RUN"})
            EXPECT_TRUE(std::filesystem::exists(dir + "/" + file)) << file;
    }
}
