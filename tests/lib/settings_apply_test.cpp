// Taking a database record into the run settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/settings/settings_loader.h"

namespace {

// Checks how a fixed-width database record becomes run settings. The record is blanked as a whole
// first, because its text fields are padded with blanks, and then filled with a baseline of good
// values. The tests pass it, or a copy with another follow-up rule, to apply_database_record and
// compare the settings it fills.
DatabaseRecord database_record() {
    DatabaseRecord r;
    std::memset(&r, ' ', sizeof r);
    put_text(r.title, "Harbourside Office Supply");
    put_text(r.data_dir, "D:\\PELL\\DATA");
    put_text(r.activity_dir, "D:\\PELL\\ACT");
    put_text(r.definitions_dir, "");
    r.follow_up_rule = '4';
    // Copied by count because the tenth flag is itself a NUL. A flag other than a capital Y
    // becomes N, so "y", the blank and x all read as N.
    std::memcpy(r.option_flags, "YNyY Nxxx\0", 10);
    r.company_file_in_use = 'Y';
    r.salutation_style = 'F';
    r.spare_option = 'Y';
    r.login_option = 'y';
    return r;
}

TEST(DatabaseSettings, TakesNamesDirectoriesAndOptions) {
    RunSettings s;
    apply_database_record(s, database_record());
    EXPECT_STREQ(s.company_name, "Harbourside Office Supply");
    EXPECT_STREQ(s.data_dir, "D:\\PELL\\DATA");
    EXPECT_STREQ(s.activity_dir, "D:\\PELL\\ACT");
    EXPECT_STREQ(s.definitions_dir, "");  // blank: files open in the current directory
    EXPECT_STREQ(s.option_flags, "YNNYNNNNNN");
    EXPECT_EQ(s.follow_up_rule, 4);
    EXPECT_EQ(s.company_file_in_use, 'Y');
    EXPECT_TRUE(s.formal_salutations);
    EXPECT_TRUE(s.spare_option);
    EXPECT_FALSE(s.login_option);
}

TEST(DatabaseSettings, AFollowUpRuleThatIsNoDigitWorksAsRuleOne) {
    // '/' and ':' are the neighbours of '0' and '9', so both ends of the digit range are tried.
    for (char rule : {'A', ' ', '\0', '/', ':'}) {
        DatabaseRecord r = database_record();
        r.follow_up_rule = rule;
        RunSettings s;
        apply_database_record(s, r);
        EXPECT_EQ(s.follow_up_rule, 1) << int(rule);
    }
    DatabaseRecord r = database_record();
    r.follow_up_rule = '0';
    RunSettings s;
    apply_database_record(s, r);
    EXPECT_EQ(s.follow_up_rule, 0);
}

TEST(DatabaseSettings, KeysAreKindAndBlankPaddedName) {
    EXPECT_EQ(volume_key(kDatabaseKind, "DEMO").bytes(), "01DEMO      ");
    // The name takes 10 places after the two-character kind: longer names are cut, shorter ones
    // padded.
    EXPECT_EQ(volume_key("35", "LONGDATABASE").bytes(), "35LONGDATABA");
}

}  // namespace
