// Loading a database's settings from PARM.SYS and VOLUME.SYS as the
// sample builder writes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/settings/settings_loader.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Builds a small database in a temporary directory from YAML text, opens its VOLUME.SYS and loads
// the settings from it. A test calls build first, which joins the base text, the database settings
// and any extra text, and then calls load_database_settings or reads single records through the
// open handle. The run settings and the file table are global, so build resets them and TearDown
// closes the files.
const char kBase[] = R"(
databases: [{name: DEMO, title: "Harbourside Office Supply", data_dir: "DEMO", activity_dir: "ACT"}]
dictionaries:
  - contact: {fields: [{name: Budget, type: N, width: 10}]}
    company: {fields: []}
system_parameters: {dos_commands: Y, word_processor_kind: "3", documents_dir: DOCS, document_extension: DOC}
)";

const char kSettings[] = R"(
database_settings:
  - database: DEMO
    company_file: %s
    follow_up_rule: 4
    salutations: F
    option_flags: YNNNNNNNNY
    contact_keys: [{name: Record Number, field: 21}, {name: Last Name, field: 35}, {name: Budget, field: 57}]
    company_number_key: {name: Company Number, field: 56}
    company_keys: [{name: Company Number, field: 21}, {name: Company Name, field: 22}]
)";

class SettingsLoad : public ::testing::Test {
protected:
    // The extra text comes last and may name a section a second time; the tests that do so expect
    // the later values to hold. The function returns void because the ASSERT macros need that.
    void build(const std::string& extra, const char* company_file = "Y") {
        reset_run_settings();
        char settings[sizeof kSettings + 8];
        std::snprintf(settings, sizeof settings, kSettings, company_file);
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(std::string(kBase) + settings + extra, dir_.path(), &errors), 0)
            << (errors.empty() ? "" : errors.front());
        init_file_table();
        ASSERT_EQ(open_file(&volume_, "VOLUME.SYS", kModeReadOnly), 0);
        // Set after the reset, which would otherwise wipe it. The load finds the database's
        // records by this name.
        std::strcpy(run_settings().database_name, "DEMO");
    }
    // Runs before dir_ is destroyed, so no file is still open when the directory goes.
    void TearDown() override { close_all_files(); }
    TempDir dir_;
    int volume_ = 0;
};

TEST_F(SettingsLoad, TakesTheDatabaseRecordAndBothKeySetUps) {
    build("");
    RunSettings& s = run_settings();
    ASSERT_EQ(load_database_settings(s, volume_), 0);
    EXPECT_STREQ(s.company_name, "Harbourside Office Supply");
    EXPECT_STREQ(s.data_dir, "DEMO");
    EXPECT_STREQ(s.activity_dir, "ACT");
    EXPECT_STREQ(s.definitions_dir, "DEMO");
    EXPECT_STREQ(s.option_flags, "YNNNNNNNNY");
    EXPECT_EQ(s.follow_up_rule, 4);
    EXPECT_TRUE(s.formal_salutations);
    EXPECT_TRUE(s.dos_commands_allowed);

    const KeySetup& contacts = s.current_key_setup;
    EXPECT_EQ(std::string(contacts.key, 12), "05DEMO      ");
    // The count covers just the three user keys. The company-number key sits behind them at index
    // 3, so a loop up to key_count does not reach it.
    EXPECT_EQ(+contacts.key_count, 3);
    EXPECT_EQ(+contacts.key_fields[1], 35);
    EXPECT_EQ(+contacts.key_fields[3], 56);  // the company-number key follows the user keys
    EXPECT_EQ(field_text(contacts.key_names[1]), "Last Name");
    EXPECT_EQ(contacts.key_widths[1], 20);  // from the dictionary
    EXPECT_EQ(contacts.key_types[2], 7);    // Budget: numeric, display width 10
    EXPECT_EQ(contacts.key_widths[2], 10);
    EXPECT_EQ(+s.second_key_setup.key_count, 2);
    EXPECT_EQ(std::string(s.second_key_setup.key, 2), "35");
}

TEST_F(SettingsLoad, WithoutACompanyFileTheSecondKeySetUpStaysZero) {
    build("", "N");
    RunSettings& s = run_settings();
    // Filled with a non-zero pattern so that zeros afterwards prove the load cleared the set-up,
    // not that it was left alone.
    std::memset(&s.second_key_setup, 0x33, sizeof s.second_key_setup);
    ASSERT_EQ(load_database_settings(s, volume_), 0);
    const KeySetup zero{};
    EXPECT_EQ(std::memcmp(&s.second_key_setup, &zero, sizeof zero), 0);
    EXPECT_EQ(+s.current_key_setup.key_count, 3);
}

TEST_F(SettingsLoad, AMissingDatabaseRecordFailsTheLoad) {
    build("");
    // The volume file is open and readable as before; a name without a record is enough to end the
    // load with 4.
    std::strcpy(run_settings().database_name, "OTHER");
    EXPECT_EQ(load_database_settings(run_settings(), volume_), 4);
}

TEST_F(SettingsLoad, DosCommandsAreRefusedOnlyByAnN) {
    build("system_parameters: {dos_commands: N}\n");
    ASSERT_EQ(load_database_settings(run_settings(), volume_), 0);
    EXPECT_FALSE(run_settings().dos_commands_allowed);
}

TEST_F(SettingsLoad, UnexpectedStatusesGoThroughTheCheck) {
    build("");
    // Static, so the lambda can use it without a capture. It outlives the test, hence the clear
    // before use.
    static std::vector<std::string> seen;
    seen.clear();
    const FileErrorCheck check = [](const char* operation, int, int16_t status) -> int16_t {
        seen.push_back(std::string(operation) + " " + std::to_string(status));
        return status;
    };
    close_file(volume_);  // a handle that is no longer open
    EXPECT_NE(load_database_settings(run_settings(), volume_, check), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().substr(0, 5), "read ");
}

TEST_F(SettingsLoad, CountersAndTheAccessList) {
    build(R"(
database_settings: [{database: DEMO, counter: {contacts: 120, companies: 40},
                     access_list: [{user: JDS, group: A, level: 90}, {user: MKL, level: 50}]}]
)");
    CounterRecord counter{};
    ASSERT_EQ(read_stored(volume_, volume_key(kCounterKind, "DEMO"), &counter, sizeof counter), 0);
    EXPECT_EQ(+counter.length, 38);
    EXPECT_EQ(+counter.last_contact_number, 120);
    EXPECT_EQ(+counter.last_company_number, 40);
    AccessListRecord list{};
    ASSERT_EQ(read_stored(volume_, volume_key(kAccessListKind, "DEMO"), &list, sizeof list), 0);
    EXPECT_EQ(std::string(list.entries[0].user_id, 3), "JDS");
    EXPECT_EQ(list.entries[0].group, 'A');
    EXPECT_EQ(+list.entries[0].access_level, 90);
    EXPECT_EQ(+list.entries[1].access_level, 50);
    // The list ends at the first entry whose user id starts with a NUL, not with a blank.
    EXPECT_EQ(list.entries[2].user_id[0], 0);
}

}  // namespace
