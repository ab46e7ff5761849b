// Record rights: the access list read at log-in, and the view and change
// tests by access level, group character and owner code, as one table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/rights/record_rights.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

struct RightsCase {
    int level;
    const char* user;    // id and group character
    const char* owner;   // the record's 4 owner characters
    int view;
    int change;
};

// The user ANN of group S (or of no group) against owners of each kind.
const RightsCase kCases[] = {
    // 0 and 4 (also 20 and 24): blank or own owner code; 0 changes nothing.
    {0, "ANNS", "    ", 1, 0},  {0, "ANNS", "ANNS", 1, 0},  {0, "ANNS", "ANNT", 0, 0},
    {20, "ANNS", "ANNS", 1, 0}, {24, "ANNS", "ANNS", 1, 1}, {24, "ANNS", "ANN ", 0, 0},
    {24, "ANNS", "    ", 1, 1}, {4, "ANNS", "BOBS", 0, 0},
    // 1, 5, 9: blank or own initials; 1 changes only blank initials.
    {1, "ANNS", "ANNT", 1, 0},  {1, "ANNS", "   T", 1, 1},  {5, "ANNS", "ANNT", 1, 0},
    {5, "ANNS", "ANNS", 1, 1},  {9, "ANNS", "ANNT", 1, 1},  {9, "ANNS", "BOBS", 0, 0},
    // 2, 6, 10: the group decides what is seen.
    {2, "ANNS", "BOBS", 1, 0},  {2, "ANNS", "BOBT", 0, 0},  {2, "ANNS", "BOB ", 1, 0},
    {2, "ANNS", "BOB\x01", 1, 0}, {2, "ANNS", "BOB\xC8", 1, 0}, {2, "ANNS", "   T", 0, 1},
    {2, "ANN ", "BOBT", 1, 0},  {2, "ANN ", "   T", 1, 1},  {6, "ANNS", "ANNS", 1, 1},
    {10, "ANNS", "ANNT", 0, 1}, {10, "ANNS", "BOBS", 1, 0},
    // 13 and 14: the group or own initials; 14 changes what 13 sees.
    {13, "ANNS", "ANNT", 1, 1}, {13, "ANNS", "BOBT", 0, 0}, {14, "ANNS", "BOBS", 1, 1},
    {14, "ANNS", "BOBT", 1, 0},
    // 3, 7, 11 see everything; 8, 12, 15, 16 change everything; 17 to 19 nothing.
    {3, "ANNS", "BOBT", 1, 0},  {3, "ANNS", "   T", 1, 1},  {7, "ANNS", "ANNS", 1, 1},
    {7, "ANNS", "BOBT", 1, 0},  {11, "ANNS", "ANNT", 1, 1}, {8, "ANNS", "BOBT", 1, 1},
    {12, "ANNS", "BOBT", 1, 1}, {15, "ANNS", "BOBT", 1, 1}, {16, "ANNS", "BOBT", 1, 1},
    {17, "ANNS", "    ", 1, 0}, {18, "ANNS", "ANNS", 1, 0}, {19, "ANNS", "BOBT", 1, 0},
    // Owner codes compare exactly: case counts.
    {4, "ANNS", "annS", 0, 0},
};

TEST(RecordRights, ViewAndChangeByLevelGroupAndOwner) {
    for (const RightsCase& c : kCases) {
        reset_run_settings();
        RunSettings& rs = run_settings();
        rs.record_security = true;
        rs.access_level = static_cast<int16_t>(c.level);
        std::memcpy(rs.user_code, c.user, 4);
        char record[16] = {};
        std::memcpy(record + 6, c.owner, 4);
        EXPECT_EQ(can_view_record(record, 6), c.view) << "level " << c.level << " owner '" << c.owner << "'";
        EXPECT_EQ(can_change_record(record, 6), c.change) << "level " << c.level << " owner '" << c.owner << "'";
    }
}

TEST(RecordRights, WithoutSecurityEveryRecordIsOpen) {
    reset_run_settings();
    run_settings().access_level = 0;
    const char record[8] = {'X', 'Y', 'Z', 'Q'};
    EXPECT_EQ(can_view_record(record, 0), 1);
    EXPECT_EQ(can_change_record(record, 0), 1);
}

class AccessList : public ::testing::Test {
protected:
    void SetUp() override {
        close_all_files();
        reset_run_settings();
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build("databases: [{name: DEMO}]\n", dir_.path(), &errors), 0);
        init_file_table();
        ASSERT_EQ(open_file(&volume_, "VOLUME.SYS", kModeNormal), 0);
        std::memcpy(run_settings().user_code, "ann ", 4);
    }
    void TearDown() override { close_all_files(); }
    void write_list(int entries, const char* id, char group, int16_t level) {
        AccessListRecord list{};
        list.length = sizeof list;
        std::memcpy(list.key, "08DEMO      ", 12);
        for (int i = 0; i < entries; ++i) {
            std::memcpy(list.entries[i].user_id, i == entries - 1 && id ? id : "ZZZ", 3);
            list.entries[i].group = group;
            list.entries[i].access_level = level;
        }
        ASSERT_EQ(write_record(volume_, "08DEMO      ", &list), 0);
    }
    TempDir dir_;
    int volume_ = 0;
};

TEST_F(AccessList, NoListTurnsSecurityOffAtFullLevel) {
    EXPECT_EQ(check_access_list("DEMO", volume_), 1);
    EXPECT_FALSE(run_settings().record_security);
    EXPECT_EQ(run_settings().access_level, 96);
}

TEST_F(AccessList, TheUserIsFoundWithoutRegardToCaseAndTheLevelIsCut) {
    write_list(5, "ANN", 'S', 150);
    EXPECT_EQ(check_access_list("DEMO", volume_), 1);
    EXPECT_TRUE(run_settings().record_security);
    EXPECT_EQ(run_settings().user_code[3], 'S');
    EXPECT_EQ(run_settings().access_level, 96);
}

TEST_F(AccessList, AFullListWithoutTheUserRefusesIt) {
    write_list(kAccessEntries, nullptr, 'S', 10);
    EXPECT_EQ(check_access_list("DEMO", volume_), 0);
}

}  // namespace
