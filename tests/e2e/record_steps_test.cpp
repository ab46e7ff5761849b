// taskrun's record-changing steps end to end: the demo database with a few
// records and task lists of the test's own, each run through taskrun and
// its effect read back with the file layer; and two stations, a second
// process holding a record's lock while taskrun /N updates the selection.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Contacts and companies in the state ZZ, apart from the demo's own; the
// raw activity of 9002 carries no company number.
const char* kFixture = R"(
companies:
  - {number: "901", name: Lockhart Supply, city: Testville, state: ZZ, owner: "ANN "}
  - {number: "902", name: Norris Paper, city: Testville, state: ZZ, owner: "ANN "}
contacts:
  - number: "9001"
    company: "901"
    prefix: Ms.
    first: Ada
    last: Ames
    city: Testville
    state: ZZ
    owner: "ANN "
    fields: {Budget: "100", Customer Since: "19950106"}
    activities:
      - {date: "19940301", code: CAL, rep: ANN}
      - {date: "19940310", code: MTG, rep: ANN, follow_up: ["19940320", CAL]}
  - number: "9002"
    company: "901"
    first: Bob
    last: Brook
    city: Testville
    state: ZZ
    owner: "ANN "
    fields: {Budget: "200", Customer Since: "19950102"}
  - number: "9003"
    company: "902"
    first: Cy
    last: Cole
    city: Testville
    state: ZZ
    owner: "ANN "
    fields: {Budget: "300"}
    activities:
      - {date: "19940401", code: CAL, rep: ANN}
  - number: "9004"
    name: Harbor Marine Works
    first: Dee
    last: Dunn
    city: Testville
    state: YY
    owner: "ANN "
    fields: {Budget: "400"}
records:
  - file: P4.DAT
    length: 128
    fill: " "
    fields:
      - {at: 2, text: "      900219940505", width: 18}
      - {at: 20, u8: 0}
      - {at: 21, text: "OLD", width: 3}
      - {at: 35, f64: 0}
      - {at: 67, hex: "00000000000000000000"}
task_lists:
  - name: ZZCOMPNO
    description: "The contacts of company 901, by its key path"
    selection: A
    start: {test: 6, key: 4, value: "       901"}
    steps:
      - type: UPDATE
        update: [{field: Budget, add: "1"}]
  - name: ZZHARBOR
    description: "Contacts whose company name begins so"
    selection: A
    start: {test: 0, key: 2, value: "HARBOR MARINE"}
    steps:
      - type: UPDATE
        update: [{field: Budget, add: "1"}]
  - name: ZZUPDATE
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "ZZ"}]
    steps:
      - type: UPDATE
        update:
          - {field: Budget, add: "50"}
          - {field: Last Name, set: "Ashby"}
          - {field: Customer Since, add: "00000001"}
  - name: ZZACTS
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "ZZ"}]
    steps:
      - type: ACTIVITY
        activity: {date: "19940301", code: VIS, follow_up: ["19940315", QUO], rep: "~~~", note: "Visited  "}
      - type: DELETE ACT
        output:
          formula: "A"
          conditions: [{line: A, field: 13, test: EQ, text: "CAL"}]
  - name: ZZDELETE
    selection: F
    formula: "A AND B"
    conditions:
      - {line: A, field: 27, test: EQ, text: "ZZ"}
      - {line: B, field: 35, test: EQ, text: "Cole"}
    steps:
      - {type: DELETE}
  - name: ZZPURGE
    company: true
    selection: F
    formula: "A"
    conditions: [{line: A, field: 22, test: EQ, text: "Lockhart Supply"}]
    steps:
      - {type: DELETE ALL}
)";

// Where a user field lies in the contact record (or the company record),
// from the built dictionary.
size_t field_offset(const std::string& db, const char* name, bool company = false) {
    FieldDictionary d{};
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(db);
    reset_run_settings();
    init_file_table();
    std::strcpy(run_settings().data_dir, "DEMO");
    if (company) load_company_dictionary(d);
    else load_field_dictionary(d, "DDB.SYS");
    close_all_files();
    std::filesystem::current_path(cwd);
    for (int n = kFirstStoredField; n < d.field_count; ++n)
        if (std::strncmp(d.entries[n].name, name, std::strlen(name)) == 0) return 2u + d.entries[n].offset;
    return 0;
}

class RecordSteps : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    void TearDown() override { close_all_files(); }

    RunResult taskrun(const std::string& list, std::vector<std::string> extra = {},
                      std::optional<std::string> keys = std::nullopt) {
        RunRequest r;
        r.keys = std::move(keys);
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP " + list};
        r.args.insert(r.args.end(), extra.begin(), extra.end());
        r.directory = tmp_.file("db");
        return run_program(r);
    }

    // The file layer reads the records back, from a fresh file table.
    int open(const char* name) { return open_stored_file(std::string("db\\DEMO\\") + name); }
    static std::string id(const char* number) { return stored_record_number(number); }
    bool contact(const char* number, ContactRecord& c) { return read_contact(open("P1.DAT"), id(number), c) == 0; }
    double budget(const ContactRecord& c) {
        double v = 0;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(&c) + field_offset(tmp_.file("db"), "Budget"), sizeof v);
        return v;
    }
    std::string since(const ContactRecord& c) {
        return std::string(reinterpret_cast<const char*>(&c) + field_offset(tmp_.file("db"), "Customer Since"), 8);
    }
    // Activities of one contact as "date code sequence rep" lines.
    std::vector<std::string> activities(const char* number) {
        const int h = open("P4.DAT");
        std::vector<std::string> out;
        char key[11] = {};
        std::snprintf(key, sizeof key, "%10s", number);
        start_read(h, 0, key);
        ActivityRecord a{};
        while (read_forward(h, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, key, 10) == 0)
            out.push_back(std::string(a.activity_date, 8) + " " + std::string(a.activity_code, 3) + " " +
                          std::to_string(a.sequence) + " " + std::string(a.account_rep, 3));
        return out;
    }

    TempDir tmp_{true};
};

TEST_F(RecordSteps, UpdateAddsSetsAndShiftsEveryRecordOfTheSelection) {
    RunResult r = taskrun("ZZUPDATE");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    ASSERT_TRUE(contact("9001", c));
    EXPECT_DOUBLE_EQ(budget(c), 150.0);
    EXPECT_EQ(std::string(c.last_name, 5), "Ashby");
    // Formal salutations: the prefix and the new last name.
    EXPECT_EQ(std::string(c.salutation, 10), "Ms. Ashby ");
    // Friday 6 January 1995 plus a day is Monday the 9th.
    EXPECT_EQ(since(c), "19950109");
    EXPECT_NE(std::string(c.changed_date, 8), "        ");
    ASSERT_TRUE(contact("9002", c));
    EXPECT_DOUBLE_EQ(budget(c), 250.0);
    EXPECT_EQ(since(c), "19950103");
    // Formal salutations without a prefix: the last name alone.
    EXPECT_EQ(std::string(c.salutation, 6), "Ashby ");
    // A contact of the demo outside the selection keeps its last name.
    ASSERT_TRUE(contact("1", c));
    EXPECT_EQ(std::string(c.last_name, 6), "Okafor");
}

// Start keys on the key paths beyond the record number: the company
// number (the path after the key set-up's own) and the company name,
// whose keys are longer than the record number's.
TEST_F(RecordSteps, StartKeysOnTheCompanyNumberAndTheCompanyName) {
    RunResult r = taskrun("ZZCOMPNO");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    r = taskrun("ZZHARBOR");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    for (auto [number, expected] : {std::pair{"9001", 101.0}, {"9002", 201.0}, {"9003", 300.0}, {"9004", 401.0}}) {
        ASSERT_TRUE(contact(number, c));
        EXPECT_DOUBLE_EQ(budget(c), expected) << number;
    }
}

// A key during the walk, Esc to the walk's question and R to the
// dispatcher's: nothing is changed yet, and the resumed run changes each
// record once.
TEST_F(RecordSteps, AnUpdateStoppedAndResumedChangesEachRecordOnce) {
    RunResult stopped = taskrun("ZZUPDATE", {}, "\"x\" Esc \"R\"");
    ASSERT_EQ(stopped.exit_code, 0) << stopped.describe();
    ContactRecord c{};
    ASSERT_TRUE(contact("9001", c));
    EXPECT_DOUBLE_EQ(budget(c), 100.0);
    RunResult resumed = taskrun("ZZUPDATE");
    ASSERT_EQ(resumed.exit_code, 0) << resumed.describe();
    for (auto [number, expected] : {std::pair{"9001", 150.0}, {"9002", 250.0}, {"9003", 350.0}}) {
        ASSERT_TRUE(contact(number, c));
        EXPECT_DOUBLE_EQ(budget(c), expected) << number;
    }
}

TEST_F(RecordSteps, ActivityThenDeleteActKeepTheSummaryRight) {
    RunResult r = taskrun("ZZACTS");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    // 9001 had a CAL on 1 March: the new VIS takes sequence 1, then DELETE
    // ACT removes the CAL calls.
    EXPECT_EQ(activities("9001"), (std::vector<std::string>{"19940301 VIS 1 ANN", "19940310 MTG 0 ANN"}));
    EXPECT_EQ(activities("9002"), (std::vector<std::string>{"19940301 VIS 0 ANN", "19940505 OLD 0    "}));
    EXPECT_EQ(activities("9003"), (std::vector<std::string>{"19940301 VIS 0 ANN"}));
    ContactRecord c{};
    ASSERT_TRUE(contact("9003", c));
    // The refresh after DELETE ACT: the VIS is the last activity; under the
    // demo's rule 4 its open follow-up is the earliest.
    EXPECT_EQ(std::string(c.last_activity_date, 8), "19940301");
    EXPECT_EQ(std::string(c.last_activity_code, 3), "VIS");
    EXPECT_EQ(std::string(c.next_follow_up, 11), "19940315QUO");
    ASSERT_TRUE(contact("9001", c));
    EXPECT_EQ(std::string(c.last_activity_code, 3), "MTG");
    EXPECT_EQ(std::string(c.next_follow_up, 11), "19940315QUO");
}

TEST_F(RecordSteps, DeleteTakesTheContactAndItsActivities) {
    RunResult r = taskrun("ZZDELETE");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    EXPECT_FALSE(contact("9003", c));
    EXPECT_TRUE(activities("9003").empty());
    EXPECT_TRUE(contact("9001", c));
    EXPECT_EQ(activities("9001").size(), 2u);
}

TEST_F(RecordSteps, DeleteAllTakesTheCompanyItsContactsAndAllTheirActivities) {
    RunResult r = taskrun("ZZPURGE", {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    EXPECT_FALSE(contact("9001", c));
    EXPECT_FALSE(contact("9002", c));
    EXPECT_TRUE(contact("9003", c));
    EXPECT_TRUE(activities("9001").empty());
    // The activity of 9002 without a company number goes with its contact.
    EXPECT_TRUE(activities("9002").empty());
    EXPECT_EQ(activities("9003").size(), 1u);
    CompanyRecord co{};
    EXPECT_NE(read_company(open("P2.DAT"), id("901"), co), 0);
    EXPECT_EQ(read_company(open("P2.DAT"), id("902"), co), 0);
}

constexpr char kPassedOverOne[] = "1 records were in use at another station";

// Multi-user, the step's lock meets the held record; single-user, the step
// takes no lock and its write meets it (a program outside the system holds
// it): either way it is counted and reported, never taken for done.
TEST_F(RecordSteps, ARecordHeldByAnotherStationIsPassedOverByUpdate) {
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"/N"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(mode.empty() ? "single-user" : "multi-user");
        if (mode.empty()) SetUp();   // a fresh database
        SecondStation other(tmp_.file("db"), "DEMO\\P1.DAT", "      9002");
        ASSERT_TRUE(other.holding());
        RunResult r = taskrun("ZZUPDATE", mode);
        EXPECT_TRUE(other.release());
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_NE(r.err.find(kPassedOverOne), std::string::npos) << r.describe();
        ContactRecord c{};
        ASSERT_TRUE(contact("9002", c));
        EXPECT_DOUBLE_EQ(budget(c), 200.0);
        EXPECT_EQ(std::string(c.last_name, 5), "Brook");
        ASSERT_TRUE(contact("9001", c));
        EXPECT_DOUBLE_EQ(budget(c), 150.0);
        ASSERT_TRUE(contact("9003", c));
        EXPECT_DOUBLE_EQ(budget(c), 350.0);
    }
}

TEST_F(RecordSteps, TheOtherStepsPassOverAHeldRecordToo) {
    struct Case {
        const char* list;
        bool company;
        const char* file;
        const char* key;
    };
    const Case cases[] = {
        {"ZZACTS", false, "DEMO\\P1.DAT", "      9002"},   // ACTIVITY and DELETE ACT
        {"ZZDELETE", false, "DEMO\\P1.DAT", "      9003"},
        {"ZZPURGE", true, "DEMO\\P2.DAT", "       901"},
    };
    for (const Case& c : cases) {
        SecondStation other(tmp_.file("db"), c.file, c.key);
        ASSERT_TRUE(other.holding()) << c.list;
        std::vector<std::string> extra = {"/N"};
        if (c.company) extra.push_back("/C");
        RunResult r = taskrun(c.list, extra);
        EXPECT_TRUE(other.release());
        EXPECT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_NE(r.err.find(kPassedOverOne), std::string::npos) << c.list << r.describe();
    }
    // 9002 got no activity; 9003 and the company with its contacts stay.
    EXPECT_EQ(activities("9002"), (std::vector<std::string>{"19940505 OLD 0    "}));
    EXPECT_EQ(activities("9001").size(), 2u);   // the VIS came, the CAL went
    ContactRecord k{};
    EXPECT_TRUE(contact("9003", k));
    EXPECT_TRUE(contact("9001", k));
    CompanyRecord co{};
    EXPECT_EQ(read_company(open("P2.DAT"), id("901"), co), 0);
}

// A company list over P2.DAT itself, in zip-code order, whose UPDATE sets
// the zip code: each company it changes moves on the very key path the
// walk follows, some ahead of the walk (990 first, then 980 from the far
// end), and the walk must neither meet one of them again nor jump over the
// companies between a company's old place and its new one.
const char* kZipWalk = R"(
companies:
  - {number: "990", name: First By Zip, zip: "00001", owner: "ANN ", fields: {Annual Sales: "10"}}
  - {number: "980", name: Far By Zip, zip: "Z9000", owner: "ANN "}
task_lists:
  - name: ZZZIPS
    company: true
    selection: A
    no_sort_file: true
    start: {test: 5, key: 2, value: ""}
    steps:
      - type: UPDATE
        update: [{field: Zip Code, set: "Z5000"}, {field: Annual Sales, add: "1"}]
)";

class DataFileWalk : public RecordSteps {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kZipWalk;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
        sales_at_ = field_offset(tmp_.file("db"), "Annual Sales", true);
        ASSERT_NE(sales_at_, 0u);
    }
    // Every company as "number zip sales".
    std::vector<std::string> companies() {
        const int h = open("P2.DAT");
        std::vector<std::string> out;
        start_read(h, 0, "");
        std::vector<unsigned char> r(kRecordBufferSize);
        while (read_forward(h, 0, r.data(), static_cast<uint16_t>(r.size())) == 0) {
            const auto& c = *reinterpret_cast<const CompanyRecord*>(r.data());
            double sales = 0;
            std::memcpy(&sales, r.data() + sales_at_, sizeof sales);
            out.push_back(std::string(c.company_number, 10) + " " + std::string(c.address_block.zip, 10) + " " +
                          std::to_string(sales));
        }
        return out;
    }
    size_t sales_at_ = 0;
};

TEST_F(DataFileWalk, AnUpdateOfTheWalksOwnKeyChangesEveryRecordOnce) {
    std::vector<std::string> expected;
    for (const std::string& c : companies()) {
        const double sales = std::stod(c.substr(22));
        expected.push_back(c.substr(0, 10) + " Z5000      " + std::to_string(sales + 1));
    }
    ASSERT_GT(expected.size(), 3u);
    RunResult r = taskrun("ZZZIPS", {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(companies(), expected);
}

}  // namespace
