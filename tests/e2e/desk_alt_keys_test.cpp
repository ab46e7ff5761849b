// The desk's alternate key bars end to end: compdesk on the demo with a
// few records of the test's own, driven by key scripts. Each key of both
// bars (help, preferences, system fields with the company link and its
// activities, DOS commands for a user who may and one who may not, reports
// and letters, the automatic letter, the user's own program), and a dial
// from the company screen to a stand-in modem on a pseudo-terminal.
//
// A key script counts as typed ahead, and a key pressed while the dialler
// sends breaks the call off, so a script that dials ends at the dial: the
// desk then stops for want of a key (exit 66).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/comm_block.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/stand_in_modem.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
companies:
  - {number: "902", name: "Quay 02 Sails", city: Testville, state: ME, zip: "04105", phone: "2075550102",
     owner: "JDS "}
  - {number: "919", name: "Quiet Harbor Inn", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "930", name: "Yardley Brokers", city: Yarmouth, state: ME, zip: "04096", phone: "2075550930",
     owner: "JDS "}
contacts:
  - number: "931"
    company: "930"
    use_company_address: Y
    next_letter: [FOLL01, "19940501"]
    first: Yvonne
    last: Yates
    owner: "JDS "
    activities:
      - {date: "19940301", code: CAL}
      - {date: "19940402", code: MTG}
task_lists:
  - name: DESKONLY
    company: true
    description: "The desk alone"
    selection: A
    no_sort_file: true
    steps:
      - {type: COMPANY}
comm_files:
  - {user: ANN, file: ANNDESK.CMM, task_list: DESKONLY, dos_commands: Y,
     modem: {present: Y, port: 0, setup: ["ATZ", "ATE1V0"]}}
  - {user: BOB, file: BOBDESK.CMM, task_list: DESKONLY, dos_commands: N}
)";

class DeskAltKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    void TearDown() override { close_all_files(); }
    std::string db() const { return tmp_.file("db"); }

    CommBlock comm(const char* file) const {
        CommBlock b{};
        const std::string bytes = read_file(db() + "/" + file);
        std::memcpy(&b, bytes.data(), std::min(bytes.size(), sizeof b));
        return b;
    }
    void put_comm(const char* file, const CommBlock& b) {
        write_file(db() + "/" + file, std::string(reinterpret_cast<const char*>(&b), sizeof b));
    }
    RunResult desk(const char* file, const std::string& keys,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
        RunRequest r;
        r.program = "compdesk";
        r.args = {file};
        r.directory = db();
        r.keys = keys;
        r.env = std::move(env);
        return run_program(r);
    }
    CompanyRecord company(const char* number) {
        CompanyRecord c{};
        EXPECT_TRUE(read_stored_company(db() + "/DEMO", number, &c)) << number;
        return c;
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        EXPECT_TRUE(read_stored_contact(db() + "/DEMO", number, &c)) << number;
        return c;
    }
    // The company number of each of the contact's activities.
    std::vector<std::string> activity_companies(const char* number) {
        std::vector<std::string> out;
        for (const ActivityRecord& a : read_stored_activities(db() + "/DEMO", number))
            out.emplace_back(a.company_number, sizeof a.company_number);
        return out;
    }
    static bool shown(const RunResult& r, int row, const std::string& text) {
        for (const ScreenDump& s : r.screens)
            if (s.row(row).find(text) != std::string::npos) return true;
        return false;
    }
    // A user's own program in the desk's directory.
    void write_custom(const std::string& body) {
        const std::string path = db() + "/CUSTOM.EXE";
        write_file(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }
    static std::string patch(long offset, const std::string& bytes) {
        return "printf '" + bytes + "' | dd of=\"$1\" bs=1 seek=" + std::to_string(offset) + " conv=notrunc status=none";
    }
    TempDir tmp_{false};
};

TEST_F(DeskAltKeys, TheCompanyBarShowsItsKeysAndItsHelp) {
    // A company shown: every key; F1 shows the bar's own help; F9 gives the screen its keys back.
    RunResult r = desk("ANNDESK.CMM", "\"902\" Enter F9 F1 Esc Shift-F2 Esc F9 Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    for (const char* label : {"Help", "Preferences", "System Flds", "DOS Commnds", "Other Progs", "Toggle Key"})
        EXPECT_TRUE(shown(r, 22, label) || shown(r, 23, label)) << label << r.describe();
    EXPECT_TRUE(shown(r, 23, "Reports")) << r.describe();
    bool help_pages = false;
    for (const ScreenDump& s : r.screens) help_pages = help_pages || (s.contains("F1  Help") && s.contains("keys of this bar"));
    EXPECT_TRUE(help_pages) << r.describe();
    EXPECT_TRUE(shown(r, 22, "Preferences") && shown(r, 23, "Done")) << r.describe();

    // The empty screen offers no record's keys; F3 and F6 do nothing there.
    r = desk("ANNDESK.CMM", "F9 F3 F6 F9 Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    for (const ScreenDump& s : r.screens) {
        EXPECT_EQ(s.row(22).find("System Flds"), std::string::npos);
        EXPECT_EQ(s.row(23).find("Reports"), std::string::npos);
    }
}

TEST_F(DeskAltKeys, DosCommandsForOneUserAndNotForTheOther) {
    RunResult ann = desk("ANNDESK.CMM", "F9 F4 \"echo from the desk > DOSLOG\" Enter \"x\" Esc");
    ASSERT_EQ(ann.exit_code, 0) << ann.describe();
    EXPECT_EQ(read_file(db() + "/DOSLOG"), "from the desk\n");
    EXPECT_TRUE(shown(ann, 22, "DOS Commnds")) << ann.describe();

    std::filesystem::remove(db() + "/DOSLOG");
    RunResult bob = desk("BOBDESK.CMM", "F9 F4 Esc");
    ASSERT_EQ(bob.exit_code, 0) << bob.describe();
    EXPECT_FALSE(std::filesystem::exists(db() + "/DOSLOG"));
    EXPECT_FALSE(shown(bob, 22, "DOS Commnds")) << bob.describe();
}

TEST_F(DeskAltKeys, PreferencesChosenAreKeptForTheNextStart) {
    RunResult r = desk("ANNDESK.CMM", "F9 F2 F4 F10 Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const CommBlock after = comm("ANNDESK.CMM");
    const int16_t blue[] = {14, 11, 15, 13, 1};
    EXPECT_EQ(std::memcmp(after.colours, blue, sizeof blue), 0);
    EXPECT_EQ(after.clear_attribute, 16);
}

TEST_F(DeskAltKeys, SystemFieldsReportsLettersAndTheAutomaticLetter) {
    // The company's system fields; its report's range form, left with Esc.
    RunResult r = desk("ANNDESK.CMM", "\"902\" Enter F9 F3 \"x\" F9 F6 Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 4, "Company System Fields")) << r.describe();
    EXPECT_TRUE(shown(r, 4, "Company Report")) << r.describe();

    // The contact's automatic letter: INTRO1, its title beside it; saved with F10.
    r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F5 \"INTRO1\" F10 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 8, "Introduction to Harbourside")) << r.describe();
    EXPECT_EQ(std::string(contact("931").next_letter_code, 6), "INTRO1");

    // The contact's reports (their form, left with Esc) and letters; the bar
    // from the activity screen, which comes back to its own page.
    r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F6 Esc F9 F7 Esc F9 F2 Esc Esc Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 4, "Report for this Contact")) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Letter code")) << r.describe();
    EXPECT_TRUE(shown(r, 4, "Desk Preferences")) << r.describe();
    EXPECT_TRUE(shown(r, 22, "F5 Auto Letter")) << r.describe();
}

TEST_F(DeskAltKeys, TheAutomaticLetterTellsAnUnknownCodeAndF2ClearsItsSettings) {
    // Esc leaves the settings as they were, a code typed over them included.
    RunResult r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F5 \"NOSUCH\" Enter Esc Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 8, "Letter not found")) << r.describe();
    ContactRecord k = contact("931");
    EXPECT_EQ(std::string(k.next_letter_code, 14), "FOLL0119940501");

    // F2 clears code and date; F10 stores them cleared.
    r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F5 F2 F10 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    k = contact("931");
    EXPECT_TRUE(field_is_blank(k.next_letter_code) && field_is_blank(k.next_letter_date))
        << std::string(k.next_letter_code, 14);
}

TEST_F(DeskAltKeys, TheActivitiesFollowANewCompanyLinkOnlyWhenTheContactIsSaved) {
    // Esc: nothing stored, the activities stay with the old company.
    RunResult r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F3 \"919\" Enter Esc Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string old_company = stored_record_number("930"), new_company = stored_record_number("919");
    EXPECT_EQ(std::string(contact("931").company_number, 10), old_company);
    EXPECT_EQ(activity_companies("931"), (std::vector<std::string>{old_company, old_company}));

    // F10: the contact is saved with the new company, and its activities go with it.
    r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F3 \"919\" Enter F10 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 14, "Quiet Harbor Inn")) << r.describe();
    EXPECT_EQ(std::string(contact("931").company_number, 10), new_company);
    EXPECT_EQ(activity_companies("931"), (std::vector<std::string>{new_company, new_company}));
}

TEST_F(DeskAltKeys, F7AtTheCompanyNumberLooksTheCompanyUp) {
    // A number that names no company is told; then F7 searches (from the
    // company key set-up's third path, the zip; Up to the names) and the
    // list's letter takes the company; F10 saves. Keys typed ahead pause
    // the list before each read: one is dropped, one answers.
    RunResult r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F3 \"777\" Enter Up F7 Up \"Quiet\" F9 \"x\" \"x\" \"x\" \"a\" "
                                      "F10 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 14, "Record Not Found")) << r.describe();
    EXPECT_TRUE(shown(r, 4, "Search for Records")) << r.describe();
    EXPECT_TRUE(shown(r, 5, "A Quiet Harbor Inn")) << r.describe();
    const std::string chosen = stored_record_number("919");
    EXPECT_EQ(std::string(contact("931").company_number, 10), chosen);
    EXPECT_EQ(activity_companies("931"), (std::vector<std::string>{chosen, chosen}));
}

TEST_F(DeskAltKeys, AUserWhoMayNotChangeTheContactLeavesItsCompanyAndLetterAlone) {
    // Record security on; level 20 sees its own records and changes none.
    CommBlock b = comm("ANNDESK.CMM");
    b.option_words[kOptionRecordSecurity] = 1;
    b.access_level = 20;
    std::memcpy(b.user_code, "JDS ", 4);
    put_comm("ANNDESK.CMM", b);
    RunResult r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F3 \"919\" Enter F10 \"x\" Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 22, "You are not allowed to change this record")) << r.describe();
    const std::string old_company = stored_record_number("930");
    EXPECT_EQ(std::string(contact("931").company_number, 10), old_company);
    EXPECT_EQ(activity_companies("931"), (std::vector<std::string>{old_company, old_company}));

    // Level 12 changes every record, but only looks at the automatic letter.
    b.access_level = 12;
    put_comm("ANNDESK.CMM", b);
    r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F5 \"INTRO1\" F10 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 8, "Introduction to Harbourside")) << r.describe();
    EXPECT_EQ(std::string(contact("931").next_letter_code, 6), "FOLL01");
}

TEST_F(DeskAltKeys, TheUsersProgramChangesAreSavedButNotTheNumberOrOwner) {
    // The program renames the company and tries to move it onto another
    // company's number (999, in the demo) and to take it over for another owner.
    const CompanyRecord other_before = company("999");
    write_custom(patch(10 + 12, "Quay 02 Sailmakers") + "\n" + patch(10 + 2, "       999") + "\n" +
                 patch(10 + 189, "EVE "));
    // Leaving the name field asks whether the new name stays (Y), as after any change of it.
    RunResult r = desk("ANNDESK.CMM", "\"902\" Enter F9 F8 Esc \"Y\" Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const CompanyRecord c = company("902");
    EXPECT_EQ(std::string(field_text(c.address_block.company_name)), "Quay 02 Sailmakers");
    EXPECT_EQ(std::string(c.owner, 4), "JDS ");
    const CompanyRecord other_after = company("999");
    EXPECT_EQ(std::memcmp(&other_before, &other_after, sizeof other_after), 0);
    // The contact's twin: a field changed is saved, the owner stays.
    write_custom(patch(10 + 215, "Yeats") + "\n" + patch(10 + 325, "EVE "));
    r = desk("ANNDESK.CMM", "\"930\" Enter F3 F9 F8 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const ContactRecord k = contact("931");
    EXPECT_EQ(std::string(field_text(k.last_name)), "Yeats");
    EXPECT_EQ(std::string(k.owner, 4), "JDS ");
    for (const auto& e : std::filesystem::directory_iterator(db()))
        EXPECT_NE(e.path().filename().string().rfind("KV", 0) == 0 && e.path().filename().string().size() == 8, true)
            << e.path();
}

TEST_F(DeskAltKeys, F8DialsTheCompanysNumberThroughTheModem) {
    StandInModem modem;
    ASSERT_TRUE(modem.ok());
    modem.set_numeric(true);
    modem.start();
    CommBlock b = comm("ANNDESK.CMM");
    b.modem_ready = 1;   // found by an earlier run
    put_comm("ANNDESK.CMM", b);
    RunResult r = desk("ANNDESK.CMM", "\"902\" Enter F8", {{"PELLMARK_COM1", modem.device()}});
    modem.stop();
    // The number goes out whatever the modem answers; whether its answer
    // comes within the dialler's time (and the desk then waits at "Pick up
    // the handset") depends on the machine's load, so only what was sent
    // is looked at here (the answers are the dialler's own tests').
    EXPECT_EQ(r.exit_code, 66) << r.describe();   // the key script ended
    const std::vector<std::string> lines = modem.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ATDT5550102;\r");
    EXPECT_LE(lines.size(), 2u);
    if (lines.size() == 2) {
        EXPECT_EQ(lines[1], "ATH\r");
    }
}

}  // namespace
