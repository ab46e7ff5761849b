// The demo database read back through the library: its dictionaries,
// settings, codes, contacts with their activity summaries, and counters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/record_io.h"
#include "lib/settings/settings_loader.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Builds the demo database once for the whole suite in a temporary directory, then reads it back
// through the library's own calls. Before each test the fixture resets the run settings, opens the
// volume file read-only and loads the settings for DEMO, because the tests take their directories
// from those settings. The tests go from settings and dictionaries to code tables and then to
// contacts, where the activity summary, the company record and the volume's counter are checked
// against one another.
class DemoRecords : public ::testing::Test {
protected:
    // The outcome is kept in built_ and first_error_ so that SetUp can fail each test with the
    // first build error as its message.
    static void SetUpTestSuite() {
        dir_ = new TempDir(true);
        std::vector<std::string> errors;
        built_ = sampledb::build(sampledb::demo_description(), dir_->path(), &errors) == 0;
        if (!errors.empty()) first_error_ = errors.front();
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        ASSERT_TRUE(built_) << first_error_;
        reset_run_settings();
        init_file_table();
        ASSERT_EQ(open_file(&volume_, "VOLUME.SYS", kModeReadOnly), 0);
        // The loader is given no database name as an argument, so the name has to be in the
        // settings before the call.
        std::strcpy(run_settings().database_name, "DEMO");
        ASSERT_EQ(load_database_settings(run_settings(), volume_), 0);
    }
    void TearDown() override { close_all_files(); }
    // A failed open is reported but does not stop the test, which then goes on with whatever
    // handle value is left.
    int open(const std::string& name, const char* dir) {
        int h = 0;
        EXPECT_EQ(open_file(&h, (std::string(dir) + "\\" + name).c_str(), kModeReadOnly), 0) << name;
        return h;
    }
    static TempDir* dir_;
    static bool built_;
    static std::string first_error_;
    int volume_ = 0;
};
TempDir* DemoRecords::dir_ = nullptr;
bool DemoRecords::built_ = false;
std::string DemoRecords::first_error_;

TEST_F(DemoRecords, SettingsAndDictionariesLoad) {
    const RunSettings& s = run_settings();
    EXPECT_STREQ(s.company_name, "Harbourside Office Supply");
    EXPECT_EQ(s.company_file_in_use, 'Y');
    // Unary plus hands the macro a promoted copy, since EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+s.current_key_setup.key_count, 4);
    EXPECT_EQ(+s.current_key_setup.key_fields[4], 56);
    EXPECT_EQ(+s.second_key_setup.key_count, 3);

    FieldDictionary contacts, companies;
    ASSERT_EQ(load_field_dictionary(contacts, "DDB.SYS"), 0);
    ASSERT_EQ(load_company_dictionary(companies), 0);
    std::vector<bool> types(kDictionaryTypes, false);
    // Marks the type of each field from entry 57 up; the type is used as an index, so it must stay
    // below kDictionaryTypes.
    for (int n = 57; n < contacts.field_count; ++n) types[contacts.entries[n].type] = true;
    for (int t = 0; t < kDictionaryTypes; ++t) EXPECT_TRUE(types[t]) << "no user field of type " << t;
    EXPECT_GT(+companies.field_count, 42);
}

TEST_F(DemoRecords, CodeTablesHoldEveryKind) {
    const int p3 = open("P3.DAT", run_settings().data_dir);
    const struct { char table; const char* code; const char* description; } codes[] = {
        {'0', "CAL", "Phone call"}, {'1', "LTR", "Send a letter"}, {'3', "NY", "New York"},
        {'7', "PURCH", "Purchasing Manager"}, {'8', "INTRO", "Introductions"}, {'9', "DR", "Dr."},
        {'I', "SHP", "Shipping, fisheries"},
    };
    for (const auto& c : codes) {
        CodeRecord r{};
        ASSERT_EQ(read_code(p3, c.table, c.code, r), 0) << c.table << c.code;
        EXPECT_EQ(code_description(r), c.description);
    }
    RepRecord rep{};
    ASSERT_EQ(read_code(p3, '2', "JDS", rep), 0);
    EXPECT_EQ(field_text(rep.name), "Janet D. Sorensen");
    CountryFormatRecord us{};
    ASSERT_EQ(read_code(p3, '6', "US", us), 0);
    EXPECT_EQ(field_text(us.template_lines[6]), "[26], [27] [28]");
}

TEST_F(DemoRecords, ContactsCarryTheirCompaniesAndActivitySummaries) {
    const int p1 = open("P1.DAT", run_settings().data_dir);
    const int p2 = open("P2.DAT", run_settings().data_dir);
    const int p4 = open("P4.DAT", run_settings().activity_dir);
    FieldDictionary dictionary;
    ASSERT_EQ(load_field_dictionary(dictionary, "DDB.SYS"), 0);

    ContactRecord daniel{};
    // Contact numbers are right-justified in ten characters, so contact 1 is nine blanks and a
    // digit.
    ASSERT_EQ(read_contact(p1, "         1", daniel), 0);
    EXPECT_EQ(+daniel.length, +dictionary.record_length);
    EXPECT_EQ(field_text(daniel.address_block.company_name), "Casco Bay Marine Supply");
    EXPECT_EQ(std::string(daniel.first_activity_date, 8), "19941003");
    EXPECT_EQ(std::string(daniel.last_activity_date, 8), "19941024");
    EXPECT_EQ(std::string(daniel.last_activity_code, 3), "QUO");
    // Eight characters of date followed by the three of the activity code.
    EXPECT_EQ(std::string(daniel.next_follow_up, 11), "19941107CAL");
    ActivityRecord quote{};
    ASSERT_EQ(read_activity(p4, "         1", "19941024", 0, quote), 0);
    EXPECT_DOUBLE_EQ(+quote.amount, 4375.50);
    EXPECT_EQ(note_line(quote, 1), "two offices.");
    EXPECT_EQ(note_line(quote, 3), "Wants delivery before the holidays.");

    // Every contact: its length, its company, a sound summary; a few hundred of them.
    int count = 0, with_activities = 0;
    ContactRecord c;
    start_read(p1, 0, "");
    // Any nonzero status ends the loop, so a read that stops early shows up only in the counts
    // checked below.
    while (read_forward(p1, 0, &c, sizeof c) == 0) {
        ++count;
        EXPECT_EQ(+c.length, +dictionary.record_length);
        if (!field_is_blank(c.company_number)) {
            CompanyRecord company{};
            EXPECT_EQ(read_company(p2, std::string(c.company_number, 10), company), 0);
            // A contact that uses the company's address holds a copy of the block, equal byte for
            // byte, padding included.
            if (c.use_company_address == 'Y') {
                EXPECT_EQ(std::memcmp(&c.address_block, &company.address_block, sizeof c.address_block), 0);
            }
        }
        if (!field_is_blank(c.last_activity_date)) {
            ++with_activities;
            // Dates are stored year first, so comparing the text compares the days: "19941003"
            // sorts before "19941024".
            EXPECT_LE(std::string(c.first_activity_date, 8), std::string(c.last_activity_date, 8));
        }
        EXPECT_NE(std::string(c.next_follow_up, 11), NO_FOLLOW_UP);
    }
    EXPECT_GE(count, 250);
    EXPECT_GT(with_activities, count / 2);

    CounterRecord counter{};
    ASSERT_EQ(read_stored(volume_, volume_key(kCounterKind, "DEMO"), &counter, sizeof counter), 0);
    // Ties the counter to the contacts just read: a gap in the numbering would make the two
    // differ.
    EXPECT_EQ(+counter.last_contact_number, count);
}

}  // namespace
