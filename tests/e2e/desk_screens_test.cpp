// The company desk's screens end to end: compdesk on the demo with a few
// companies of the test's own, driven by a key script and by the comm
// file's pending macro. What the user sees (screen rows) and what the files
// hold afterwards: finds by key and by field, the match list's pages and
// letters, browsing, adding under a new number with a territory's rep,
// copying, changing, deleting with contacts, the contacts of a company;
// and, with a second station, a held company or contact and the counter
// lock, and the merge of a change stored while the desk was elsewhere.
//
// Keys a script holds count as typed ahead: a list or a browse takes one
// away as "pressed" before it reads. The macro's waits (a second each)
// leave nothing typed ahead, so the keys after one answer the screen as a
// user would; a macro that ends in a browse ends with a wait, so that the
// script's keys come after it. Keys from the macro leave no screen dump;
// the key script's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/comm_block.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/records/activity_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "lib/settings/settings_records.h"
#include "platform/keyboard/key_script.h"
#include "tests/support/program_runner.h"
#include "tests/support/second_station.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
companies:
  - {number: "901", name: "Quay 01 Ropes", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "902", name: "Quay 02 Sails", city: Testville, state: ME, zip: "04105", phone: "2075550102", owner: "JDS "}
  - {number: "903", name: "Quay 03 Nets", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "904", name: "Quay 04 Oars", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "905", name: "Quay 05 Paint", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "906", name: "Quay 06 Chain", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "907", name: "Quay 07 Blocks", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "908", name: "Quay 08 Cleats", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "909", name: "Quay 09 Buoys", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "910", name: "Quay 10 Fenders", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "911", name: "Quay 11 Anchors", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "912", name: "Quay 12 Winches", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "913", name: "Quay 13 Hooks", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "914", name: "Quay 14 Lamps", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "915", name: "Quay 15 Charts", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "916", name: "Quay 16 Flags", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "917", name: "Quay 17 Knots", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "918", name: "Quay 18 Pumps", city: Kittery, state: ME, zip: "03904", owner: "RTB "}
  - {number: "919", name: "Quiet Harbor Inn", city: Testville, state: ME, zip: "04105", owner: "JDS "}
  - {number: "930", name: "Yardley Brokers", city: Yarmouth, state: ME, zip: "04096", phone: "2075550930", owner: "JDS "}
contacts:
  - {number: "931", company: "930", use_company_address: Y, first: Yvonne, last: Yates, owner: "JDS "}
task_lists:
  - name: DESKONLY
    company: true
    description: "The desk alone"
    selection: A
    no_sort_file: true
    steps:
      - {type: COMPANY}
  - name: DESKSEL
    company: true
    description: "The first nine quays"
    selection: A
    start: {test: 0, key: 1, value: "QUAY 0"}
    steps:
      - {type: COMPANY}
comm_files:
  - {user: ANN, file: DESK.CMM, task_list: DESKONLY, find_key: 1}
  - {user: ANN, file: SEL.CMM, task_list: DESKSEL, find_key: 1}
records:
  # The company list's columns: number, name and city.
  - file: VOLUME.SYS
    length: 86
    fields:
      - {at: 2, text: "37DEMO", width: 12}
      - {at: 30, u16: 0}
      - {at: 32, u16: 10}
      - {at: 34, u16: 130}
      - {at: 46, u16: 10}
      - {at: 48, u16: 30}
      - {at: 50, u16: 20}
      - {at: 78, u8: 1}
)";

constexpr char kToday[] = "2024-05-06 12:00:00";

// A pending macro from key-script text; the word Wait stands for a wait
// of one second.
std::vector<uint16_t> macro(const std::string& text) {
    std::string script;
    size_t at = 0;
    for (size_t w; (w = text.find("Wait", at)) != std::string::npos; at = w + 4) script += text.substr(at, w - at) + " 0x00F6 0x0101 ";
    script += text.substr(at);
    const KeyScript parsed = parse_key_script(script);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    return std::vector<uint16_t>(parsed.keys.begin(), parsed.keys.end());
}

class DeskScreensE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("built"), &errors), 0) << (errors.empty() ? "" : errors[0]);
        fresh_database();
    }
    void TearDown() override { close_all_files(); }
    std::string db() const { return tmp_.file("db"); }
    // Each run starts from the database as built (a run that ends at the
    // end of its key script leaves its list's restart record behind).
    void fresh_database() {
        std::filesystem::remove_all(db());
        std::filesystem::copy(tmp_.file("built"), db(), std::filesystem::copy_options::recursive);
    }

    // compdesk on DESKONLY: the key script, the comm file's pending macro
    // played first, in multi-user mode when asked; today fixed when the
    // test looks at dates.
    RunResult desk(const std::string& keys, const std::string& pending = "", bool multi_user = false,
                   bool fixed_today = false, const char* comm = "DESK.CMM") {
        std::string bytes = read_file(db() + "/" + comm);
        CommBlock b{};
        std::memcpy(&b, bytes.data(), sizeof b);
        b.multi_user = multi_user ? 2 : 1;
        const std::vector<uint16_t> codes = macro(pending);
        for (size_t i = 0; i < codes.size() && i < kPendingMacroCodes; ++i) b.pending_macro[i] = codes[i];
        write_file(db() + "/RUN.CMM", std::string(reinterpret_cast<const char*>(&b), sizeof b));
        RunRequest r;
        r.program = "compdesk";
        r.args = {"RUN.CMM"};
        r.directory = db();
        r.keys = keys;
        if (fixed_today) r.faketime = kToday;
        return run_program(r);
    }

    // Records as the run left them.
    bool company(const char* number, CompanyRecord* out = nullptr) {
        CompanyRecord c{};
        const int h = open_stored_file(db() + "/DEMO/P2.DAT");
        const bool found = read_company(h, stored_record_number(number), c) == 0;
        close_all_files();
        if (out) *out = c;
        return found;
    }
    bool contact(const char* number, ContactRecord* out = nullptr) {
        ContactRecord c{};
        const int h = open_stored_file(db() + "/DEMO/P1.DAT");
        const bool found = read_contact(h, stored_record_number(number), c) == 0;
        close_all_files();
        if (out) *out = c;
        return found;
    }
    int activities_of(const char* number) {
        return static_cast<int>(read_stored_activities(db() + "/DEMO", number).size());
    }
    // The contact's activities as "date/sequence code completed", in key order.
    std::vector<std::string> activity_lines(const char* number) {
        std::vector<std::string> out;
        for (const ActivityRecord& a : read_stored_activities(db() + "/DEMO", number)) {
            std::string line = std::string(a.activity_date, 8) + "/" + std::to_string(a.sequence) + " " +
                               std::string(a.activity_code, 3);
            if (!field_is_blank(a.completed_on)) line += " " + std::string(a.completed_on, 8) + std::string(a.completed_by, 3);
            out.push_back(line);
        }
        return out;
    }
    // The companies of the selection file a run kept, in its order.
    std::vector<std::string> selected_companies() {
        std::vector<std::string> out;
        const int data = open_stored_file(db() + "/DEMO/P2.DAT");
        int sort = 0;
        EXPECT_EQ(open_file(&sort, (db() + "/DEMO/ANNP8.SRT").c_str(), kModeReadOnly), 0);
        CompanyRecord c{};
        start_read(sort, 0, "");
        while (read_forward(data, sort, &c, sizeof c) == 0) out.emplace_back(c.company_number + 7, 3);
        // An entry left of a deleted company is passed over by the walk: counted here.
        EXPECT_EQ(stat_file(sort), 0);
        const FileControlBlock* fcb = file_block(sort);
        EXPECT_EQ(fcb != nullptr ? fcb->record_count : 0u, out.size()) << "entries without their company";
        close_all_files();
        return out;
    }
    CounterRecord counter() {
        CounterRecord c{};
        const int h = open_stored_file(db() + "/VOLUME.SYS");
        EXPECT_EQ(read_record(h, "06DEMO      ", &c, sizeof c), 0);
        close_all_files();
        return c;
    }
    // The first screen dumped whose row shows the text, or the one after it.
    static const ScreenDump* screen_showing(const RunResult& r, int row, const std::string& text, size_t later = 0) {
        for (size_t i = 0; i < r.screens.size(); ++i)
            if (r.screens[i].row(row).find(text) != std::string::npos)
                return i + later < r.screens.size() ? &r.screens[i + later] : nullptr;
        return nullptr;
    }
    static bool shown(const RunResult& r, int row, const std::string& text) { return screen_showing(r, row, text) != nullptr; }

    TempDir tmp_{false};
};

std::string text_of(const char* field, size_t width) { return std::string(field_text(field, width)); }
template <size_t N>
std::string text_of(const char (&field)[N]) { return text_of(field, N); }

TEST_F(DeskScreensE2E, FindByTheFirstLettersOfTheNameAndByATestOnAField) {
    // The company-name key, test PM: a list of nine, and its second line.
    RunResult r = desk("Esc Esc", R"(F7 "Quay 1" F7 Wait "b")");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 4, "911")) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Quay 11 Anchors")) << r.describe();

    // A second test, on the city (field 26), beside the key test.
    fresh_database();
    r = desk("Esc Esc", R"(F7 F3 "26" Enter "EQ" "Kittery" F7 Wait "a")");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Quay 18 Pumps")) << r.describe();
}

TEST_F(DeskScreensE2E, F9InTheFindDialogAsksWhetherToBrowseOrToList) {
    struct Case {
        const char* macro;
        const char* shows;
    } cases[] = {
        {R"(F7 "Quay 1" F9 "F" Wait)", "Quay 10 Fenders"},       // F: browse from the value
        {R"(F7 "Quay 1" F9 "x" Wait "b")", "Quay 11 Anchors"},   // any other key: the list, B its second line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        fresh_database();
        RunResult r = desk("Esc Esc", c.macro);
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        ASSERT_FALSE(r.screens.empty()) << r.describe();
        EXPECT_NE(r.screens.front().row(6).find(c.shows), std::string::npos) << r.screens.front().text();
    }
}

TEST_F(DeskScreensE2E, TheMatchListShowsSixteenLinesAPageWithLettersAndPagesBack) {
    // The script ends at the first page: sixteen lines, A to P, and the question.
    RunResult r = desk("", R"(F7 "Quay" F7)");
    EXPECT_EQ(r.exit_code, 66) << r.describe();
    const ScreenDump& page = r.last_screen();
    EXPECT_NE(page.row(5).find("A        901 Quay 01 Ropes"), std::string::npos) << page.text();
    EXPECT_NE(page.row(20).find("P        916 Quay 16 Flags"), std::string::npos) << page.text();
    EXPECT_NE(page.row(22).find("Letter: choose  PgUp: back"), std::string::npos) << page.text();

    // More: the last two and the end of the list; PgUp: the first page again, and C there.
    fresh_database();
    r = desk("", R"(F7 "Quay" F7 Wait "x")");
    EXPECT_EQ(r.exit_code, 66) << r.describe();
    EXPECT_NE(r.last_screen().row(5).find("A        917 Quay 17 Knots"), std::string::npos) << r.describe();
    EXPECT_NE(r.last_screen().row(6).find("B        918 Quay 18 Pumps"), std::string::npos) << r.describe();
    EXPECT_EQ(r.last_screen().trimmed(7).find("C "), std::string::npos) << r.describe();
    EXPECT_NE(r.last_screen().row(22).find("End of the list"), std::string::npos) << r.describe();
    fresh_database();
    r = desk("Esc Esc", R"(F7 "Quay" F7 Wait "x" Wait PgUp Wait "c")");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Quay 03 Nets")) << r.describe();

    // Alt-F7: the remembered page again, read on after its last line.
    fresh_database();
    r = desk("", R"(F7 "Quay" F7 Wait "x" Wait "a" Wait Esc Alt-F7)");
    EXPECT_EQ(r.exit_code, 66) << r.describe();
    EXPECT_NE(r.last_screen().row(5).find("A        917 Quay 17 Knots"), std::string::npos) << r.describe();
    EXPECT_NE(r.last_screen().row(22).find("End of the list"), std::string::npos) << r.describe();
}

TEST_F(DeskScreensE2E, PgDnAndPgUpBrowseTheFindAndTheEndLeavesTheScreenEmpty) {
    // PgDn in the dialog browses from the value: Quay 10, 11, 12, back to 11.
    RunResult r = desk("Esc Esc", R"(F7 "Quay 1" PgDn Wait PgDn Wait PgDn Wait PgUp Wait)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Quay 11 Anchors")) << r.describe();
    EXPECT_FALSE(shown(r, 6, "Quay 12")) << "the first dump is after the macro";

    // Past the last record of the test: message 122 and an empty screen.
    fresh_database();
    r = desk("Esc", R"(F7 "Quay 18" PgDn Wait PgDn Wait "x")");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.screens.front().row(4).find("__________"), std::string::npos) << r.describe();
}

TEST_F(DeskScreensE2E, F3GivesANewCompanyTheNextNumberAndTheZipItsTerritorysRep) {
    const int32_t before = counter().last_company_number;
    // Name, three streets, city, state, zip 04530 (the territory 042-049 of MKL); saved with F10.
    RunResult r = desk(R"(F3 "Lighthouse Gifts" Enter Enter Enter Enter "Bath" Enter "ME" "04530" Enter F10 Esc)", "",
                       false, true);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string number = std::to_string(before + 1);
    CompanyRecord c{};
    ASSERT_TRUE(company(number.c_str(), &c)) << r.describe();
    EXPECT_EQ(text_of(c.address_block.company_name), "Lighthouse Gifts");
    EXPECT_EQ(std::string(c.owner, 3), "MKL");
    EXPECT_EQ(std::string(c.changed_date, 8), "20240506");
    const int32_t after = counter().last_company_number;   // a copy: the packed field is unaligned
    EXPECT_EQ(after, before + 1);
    EXPECT_TRUE(shown(r, 4, number)) << r.describe();
}

TEST_F(DeskScreensE2E, F6CopiesACompanyToANewNumberWithoutItsDates) {
    const int32_t before = counter().last_company_number;
    RunResult r = desk(R"("902" Enter F6 F3 F10 Esc)", "", false, true);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    CompanyRecord copy{}, original{};
    ASSERT_TRUE(company(std::to_string(before + 1).c_str(), &copy)) << r.describe();
    ASSERT_TRUE(company("902", &original));
    EXPECT_EQ(text_of(copy.address_block.company_name), "Quay 02 Sails");
    EXPECT_EQ(text_of(copy.phone), "2075550102");
    EXPECT_TRUE(field_is_blank(copy.exported_date));
    EXPECT_TRUE(field_is_blank(copy.imported_date));
    EXPECT_EQ(std::string(copy.changed_date, 8), "20240506");   // stamped by the save
    EXPECT_TRUE(field_is_blank(original.changed_date));         // the original stays as it was
}

TEST_F(DeskScreensE2E, AChangedPhoneIsSavedWithF10AndUnchangedRecordsAreNotWritten) {
    // From the name: eight fields down to the phone.
    RunResult r = desk(R"("902" Enter Enter Enter Enter Enter Enter Enter Enter Enter "2075559999" F10 "901" Enter F10 Esc)",
                       "", false, true);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    CompanyRecord changed{}, untouched{};
    ASSERT_TRUE(company("902", &changed));
    ASSERT_TRUE(company("901", &untouched));
    EXPECT_EQ(text_of(changed.phone).substr(0, 10), "2075559999");
    EXPECT_EQ(std::string(changed.changed_date, 8), "20240506");
    EXPECT_EQ(changed.remote_changed, 'Y');
    EXPECT_TRUE(field_is_blank(untouched.changed_date));
    EXPECT_NE(untouched.remote_changed, 'Y');
}

TEST_F(DeskScreensE2E, ANewCompanyNameIsKeptOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* answer;
        const char* name;
        bool written;
    } cases[] = {{"y", "Quay Two Sails", true}, {"n", "Quay 02 Sails", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_database();
        RunResult r = desk(std::string(R"("902" Enter "Quay Two Sails" Enter ")") + c.answer + R"(" F10 Esc)", "", false, true);
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_TRUE(shown(r, 22, "The company name was changed - keep the new name?")) << r.describe();
        CompanyRecord stored{};
        ASSERT_TRUE(company("902", &stored));
        EXPECT_EQ(text_of(stored.address_block.company_name), c.name);
        EXPECT_EQ(!field_is_blank(stored.changed_date), c.written);
    }
}

TEST_F(DeskScreensE2E, F2DeletesTheCompanyWithItsContactsAndTheirActivities) {
    // The demo's company 2 and its contact 3 with two activities, one private.
    ASSERT_TRUE(contact("3"));
    ASSERT_EQ(activities_of("3"), 2);
    RunResult r = desk(R"("2" Enter F2 "y" Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_FALSE(company("2"));
    EXPECT_FALSE(contact("3"));
    EXPECT_EQ(activities_of("3"), 0);
    EXPECT_TRUE(company("1"));
}

TEST_F(DeskScreensE2E, F2OnTheContactDeletesItWithItsActivitiesAndKeepsTheCompany) {
    RunResult r = desk(R"("2" Enter F3 F2 "y" Esc Esc Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_FALSE(contact("3"));
    EXPECT_EQ(activities_of("3"), 0);   // the private one too
    EXPECT_TRUE(company("2"));
    EXPECT_TRUE(contact("2"));          // another company's contact
}

TEST_F(DeskScreensE2E, F3OpensTheContactsOfTheCompany) {
    // Company 2 has one contact: it opens directly.
    RunResult r = desk(R"("2" Enter F3 Esc Esc Esc Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const ScreenDump* s = screen_showing(r, 1, "Contacts");
    ASSERT_NE(s, nullptr) << r.describe();
    EXPECT_NE(s->row(15).find("Whitcomb"), std::string::npos) << s->text();
    EXPECT_NE(s->row(16).find("Ms. Catherine L. Whitcomb"), std::string::npos) << s->text();

    // A company without contacts starts a new one under the next contact
    // number, with the company's address when the user says so.
    const int32_t before = counter().last_contact_number;
    fresh_database();
    r = desk(R"("901" Enter F3 "Y" "Mr." Enter "Sam" Enter Enter "Rigger" Enter F10 Esc Esc Esc Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    ASSERT_TRUE(contact(std::to_string(before + 1).c_str(), &c)) << r.describe();
    EXPECT_EQ(text_of(c.last_name), "Rigger");
    EXPECT_EQ(std::string(c.company_number, 10), stored_record_number("901"));
    EXPECT_EQ(c.use_company_address, 'Y');
    EXPECT_EQ(text_of(c.address_block.city), "Testville");
    EXPECT_EQ(text_of(c.salutation), "Mr. Rigger");   // the demo's salutations are formal
    EXPECT_EQ(std::string(c.owner, 3), "JDS");       // the company's rep
}

TEST_F(DeskScreensE2E, F7AsThePrefixOrTheJobTitleIsLeftChoosesFromItsCodes) {
    // A new contact of company 901 starts at the prefix. The lists are in
    // code order, A the first: DR, and ADMIN. Keys typed ahead pause a list
    // before each line: one is dropped, one answers. The field chosen into
    // stays the one edited.
    const std::string choose_a = R"(F7 "x" "x" "x" "a" )";
    const int32_t before = counter().last_contact_number;
    RunResult r = desk(R"("901" Enter F3 "Y" )" + choose_a + R"(Enter "Sam" Enter Enter "Rigger" Enter Enter )" +
                       choose_a + "F10 Esc Esc Esc Esc");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord c{};
    ASSERT_TRUE(contact(std::to_string(before + 1).c_str(), &c)) << r.describe();
    EXPECT_EQ(text_of(c.prefix), "Dr.") << r.describe();
    EXPECT_EQ(text_of(c.first_name), "Sam");
    EXPECT_EQ(text_of(c.job_title), "Administrative Assistant");
}

TEST_F(DeskScreensE2E, F6CopiesAContactToANewNumberWithoutItsNamesAndActivities) {
    // Contact 3, F6, F3 for the next number, Y to the company address; the
    // copy starts at the prefix with its names blank.
    const int32_t before = counter().last_contact_number;
    RunResult r = desk(R"("2" Enter F3 F6 F3 Enter "Mr." Enter "Sam" Enter Enter "Rigger" Enter F10 Esc Esc Esc Esc)",
                       "", false, true);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ContactRecord copy{}, original{};
    ASSERT_TRUE(contact(std::to_string(before + 1).c_str(), &copy)) << r.describe();
    ASSERT_TRUE(contact("3", &original));
    EXPECT_EQ(text_of(copy.first_name), "Sam");
    EXPECT_EQ(text_of(copy.last_name), "Rigger");
    EXPECT_EQ(text_of(copy.job_title), "");
    EXPECT_EQ(text_of(copy.first_activity_date, 30), "");   // no activities came along
    EXPECT_EQ(std::string(copy.company_number, 10), std::string(original.company_number, 10));
    EXPECT_EQ(text_of(copy.address_block.city), text_of(original.address_block.city));
    EXPECT_EQ(text_of(original.last_name), "Whitcomb");
    EXPECT_EQ(activities_of(std::to_string(before + 1).c_str()), 0);
    EXPECT_EQ(activities_of("3"), 2);
}

// The activities of a contact reached as a user does: the company, F3 its
// one contact, F5 the activity screen (its listing first).
TEST_F(DeskScreensE2E, F5OnTheContactOpensItsActivitiesToAddCopyCompleteAndDelete) {
    // Tab Enter: the demonstration of 2 November 1994 from the listing;
    // F6 copies it to 20 May. F5 a new call today. Paging goes on from the
    // activity last stored: PgUp the next newer (the copy), Alt-F2
    // completes it; PgDn the next older (the call), F2 deletes it. F10
    // leaves the activities and saves the contact.
    const std::string copy = R"(Tab Enter F6 "05202024" Enter F10 )";
    const std::string add = R"(F5 "CAL" F10 )";
    const std::string complete = "PgUp Alt-F2 ";
    const std::string remove = R"(PgDn F2 "y" )";
    RunResult r = desk(R"("2" Enter F3 F5 )" + copy + add + complete + remove + "F10 Esc Esc Esc", "", false, true);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Activity Listing - Long Form")) << r.describe();
    EXPECT_EQ(activity_lines("3"), (std::vector<std::string>{"19941102/0 DEM", "19941102/1 PRI",
                                                             "20240520/0 DEM 20240506ANN"}))
        << r.describe();
    // The contact as the desk saved it: its first and last activity, and
    // the demo's rule 4 (the earliest open follow-up: the original's).
    ContactRecord c{};
    ASSERT_TRUE(contact("3", &c));
    EXPECT_EQ(std::string(c.first_activity_date, 30), "1994110220240520DEM19941116VIS");
    EXPECT_EQ(std::string(c.changed_date, 8), "20240506");
}

TEST_F(DeskScreensE2E, WhatTheActivityScreenEndsWithDecidesWhereTheContactScreenGoesOn) {
    struct Case {
        const char* key;
        int row;
        const char* shows;
    } cases[] = {
        {"F3", 15, "Whitcomb"},          // the contact stays on screen
        {"F4", 4, "Contact profile"},    // its first extra page
        {"F10", 22, "F3 Add Contact"},   // saved, and the screen empties
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        fresh_database();
        // The script ends where the contact screen waits for its next key.
        RunResult r = desk(std::string(R"("2" Enter F3 F5 Esc )") + c.key);
        EXPECT_EQ(r.exit_code, 66) << r.describe();
        const ScreenDump& after = r.last_screen();
        EXPECT_NE(after.row(1).find("Contacts"), std::string::npos) << after.text();
        EXPECT_NE(after.row(c.row).find(c.shows), std::string::npos) << after.text();
    }
}

TEST_F(DeskScreensE2E, F5OnTheCompanyListsItsActivitiesAndCOpensTheirContact) {
    // Company 2's activities with their contact's name; C on the first
    // opens contact 3 on the contact screen.
    RunResult r = desk(R"("2" Enter F5 "C" Esc Esc Esc Esc)");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const ScreenDump* listing = screen_showing(r, 6, "Activity Listing - Long Form");
    ASSERT_NE(listing, nullptr) << r.describe();
    EXPECT_TRUE(listing->contains("Contact Name: Ms. Catherine L. Whitcomb")) << listing->text();
    const ScreenDump* contacts = screen_showing(r, 1, "Contacts");
    ASSERT_NE(contacts, nullptr) << r.describe();
    EXPECT_NE(contacts->row(15).find("Whitcomb"), std::string::npos) << contacts->text();
}

// A list whose selection the desk walks. Keys typed ahead would break off
// the selection, so the comm file's macro answers it and takes the first
// company; the key script goes on from there.
TEST_F(DeskScreensE2E, F10OverASelectionDropsTheCompanyFromItAndKeepsTheCompany) {
    // F10 on Quay 01, Y: out of the selection. PgUp then finds nothing
    // before the next entry; PgDn from the start finds Quay 02. (After the
    // screen, a key typed ahead is taken as pressed during the step: "x";
    // N at the end drops the selection file.)
    RunResult r = desk(R"(PgUp "x" PgDn Esc Esc "x" "n")", R"(Wait "x" Wait PgDn Wait F10 "y" Wait)", false, false, "SEL.CMM");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    ASSERT_FALSE(r.screens.empty()) << r.describe();
    const ScreenDump& dropped = r.screens.front();
    EXPECT_NE(dropped.row(4).find("Number     __________"), std::string::npos) << dropped.text();
    EXPECT_NE(dropped.row(4).find("Companies:          8"), std::string::npos) << dropped.text();
    EXPECT_TRUE(shown(r, 22, "There are no more records")) << r.describe();
    EXPECT_TRUE(shown(r, 6, "Quay 02 Sails")) << r.describe();
    EXPECT_FALSE(shown(r, 6, "Quay 01 Ropes")) << r.describe();
    EXPECT_TRUE(company("901"));   // the company itself stays
}

// The entry F10 (or F2's delete) takes out is the shown company's,
// whatever the browse reached last: Quay 02 reached by PgDn, then 905
// typed. 902 is still in the selection, so F10 asks (Esc stays); 930 never
// was, so F10 asks nothing.
TEST_F(DeskScreensE2E, F10TakesTheShownCompanyOutOfTheSelectionNotTheOneBrowsedLast) {
    // F2 on 903 deletes it with its entry. Y at the end keeps the
    // selection file, to be read.
    RunResult r = desk(R"(Esc "905" Enter F10 "y" "902" Enter F10 Esc Esc "930" Enter F10 "903" Enter F2 "y" Esc "x" "y")",
                       R"(Wait "x" Wait PgDn Wait PgDn Wait)", false, false, "SEL.CMM");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_FALSE(company("903"));
    EXPECT_EQ(selected_companies(), (std::vector<std::string>{"901", "902", "904", "906", "907", "908", "909"}));
    const ScreenDump* dropped = screen_showing(r, 22, "Remove this company from the selection?", 1);
    ASSERT_NE(dropped, nullptr) << r.describe();
    EXPECT_NE(dropped->row(4).find("Companies:          8"), std::string::npos) << dropped->text();
    bool asked_of_902 = false;
    for (const ScreenDump& s : r.screens) {
        const bool question = s.row(22).find("Remove this company") != std::string::npos;
        if (s.row(6).find("Quay 02 Sails") != std::string::npos && question) asked_of_902 = true;
        EXPECT_FALSE(s.row(6).find("Yardley Brokers") != std::string::npos && question) << s.text();
    }
    EXPECT_TRUE(asked_of_902) << r.describe();
}

// --- with a second station ---

TEST_F(DeskScreensE2E, ACompanyHeldAtAnotherStationIsNotShown) {
    SecondStation other(db(), "DEMO\\P2.DAT", "       902");
    ASSERT_TRUE(other.holding());
    RunResult r = desk(R"("902" Enter "x" Esc)", "", true);
    EXPECT_TRUE(other.release());
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 22, "Record 902 is in use at another station")) << r.describe();
    const ScreenDump* after = screen_showing(r, 22, "Record 902 is in use at another station", 1);
    ASSERT_NE(after, nullptr) << r.describe();
    EXPECT_NE(after->row(4).find("__________"), std::string::npos) << after->text();   // the number blanked
    EXPECT_FALSE(shown(r, 6, "Quay 02 Sails")) << r.describe();
}

TEST_F(DeskScreensE2E, AContactHeldAtAnotherStationStopsTheCompanyDeleteWithNothingDeleted) {
    SecondStation other(db(), "DEMO\\P1.DAT", "         3");
    ASSERT_TRUE(other.holding());
    RunResult r = desk(R"("2" Enter F2 "y" "x" Esc Esc)", "", true);
    EXPECT_TRUE(other.release());
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 22, "Contact 3 is in use at another station: nothing was deleted")) << r.describe();
    EXPECT_TRUE(company("2"));
    EXPECT_TRUE(contact("3"));
    EXPECT_EQ(activities_of("3"), 2);
}

// A desk in single-user mode takes no locks: a record the stand-in
// station holds shows only at the delete, which then deletes nothing.
TEST_F(DeskScreensE2E, ASingleUserDeskDeletesNothingOfARecordHeldAtAnotherStation) {
    const char* deletes[] = {
        R"("2" Enter F3 F2 "y" "x" Esc Esc Esc Esc)",   // the contact: it keeps its activities
        R"("2" Enter F2 "y" "x" Esc Esc)",              // its company: nothing of it goes
    };
    for (const char* keys : deletes) {
        SCOPED_TRACE(keys);
        fresh_database();
        SecondStation other(db(), "DEMO\\P1.DAT", "         3");
        ASSERT_TRUE(other.holding());
        RunResult r = desk(keys);
        EXPECT_TRUE(other.release());
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_TRUE(shown(r, 22, "Contact 3 is in use at another station: nothing was deleted")) << r.describe();
        EXPECT_TRUE(company("2"));
        EXPECT_TRUE(contact("3"));
        EXPECT_EQ(activities_of("3"), 2);
    }
}

TEST_F(DeskScreensE2E, TheCounterHeldAtAnotherStationGivesNoNumber) {
    const int32_t before = counter().last_company_number;
    SecondStation other(db(), "VOLUME.SYS", "06DEMO      ");
    ASSERT_TRUE(other.holding());
    RunResult r = desk(R"(F3 "x" Esc)", "", true);   // the lock is waited for, then given up
    EXPECT_TRUE(other.release());
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const ScreenDump* after = screen_showing(r, 22, "No new number: the number counter is in use at another station", 1);
    ASSERT_NE(after, nullptr) << r.describe();
    EXPECT_NE(after->row(4).find("__________"), std::string::npos) << after->text();   // still no number
    const int32_t now = counter().last_company_number;   // a copy: the packed field is unaligned
    EXPECT_EQ(now, before);
}

// Two stations and one company. The desk shows a contact of company 930
// and so has read the company (no lock is taken for that); while it waits
// for the number counter, which the stand-in station holds, another
// station stores a change of the company. Back on the company screen the
// desk takes the company's lock and saves its own edit: the save finds the
// stored change, merges it field by field (message 124) and writes both
// at the second F10.
struct TwoStations {
    const char* what;
    const char* edit_here;     // keys on the company screen, from its name field
    const char* city_there;    // the other station's change
    const char* city_after;
    const char* phone_after;
    const char* save = R"(F10 "x" F10)";   // the first save meets the change, the second writes
};

std::string two_stations_name(size_t index) {
    static const char* const kNames[] = {"DifferentFields", "TheSameField", "F3StaysOnTheMergedRecord"};
    return kNames[index];
}

class DeskTwoStations : public DeskScreensE2E, public ::testing::WithParamInterface<TwoStations> {
protected:
    void change_city_elsewhere(const char* city) {
        close_all_files();
        reset_run_settings();
        init_file_table();
        int h = 0;
        ASSERT_EQ(open_file(&h, (db() + "/DEMO/P2.DAT").c_str(), kModeNormal), 0);
        CompanyRecord c{};
        ASSERT_EQ(read_company(h, stored_record_number("930"), c), 0);
        put_text(c.address_block.city, city);
        ASSERT_EQ(write_company(h, c), 0);
        close_all_files();
    }
};

TEST_P(DeskTwoStations, AChangeStoredMeanwhileIsMergedAndNeitherIsLost) {
    const TwoStations& c = GetParam();
    SecondStation counter_holder(db(), "VOLUME.SYS", "06DEMO      ");
    ASSERT_TRUE(counter_holder.holding());
    bool changed = false;
    RunRequest run;
    run.program = "compdesk";
    std::string bytes = read_file(db() + "/DESK.CMM");
    CommBlock b{};
    std::memcpy(&b, bytes.data(), sizeof b);
    b.multi_user = 2;
    const std::vector<uint16_t> codes = macro(R"(F4 "Yardley" F7 Wait "a" Wait)");
    std::copy(codes.begin(), codes.end(), b.pending_macro);
    write_file(db() + "/RUN.CMM", std::string(reinterpret_cast<const char*>(&b), sizeof b));
    run.args = {"RUN.CMM"};
    run.directory = db();
    // The contact, a new contact (the counter waited for), back to the company, the edit, F10 twice.
    run.keys = std::string("F3 Esc Esc ") + c.edit_here + " " + c.save + " Esc";
    run.watch_screens = [&](const std::vector<ScreenDump>& screens) {
        for (const ScreenDump& s : screens) {
            if (s.row(15).find("Yates") == std::string::npos) continue;
            change_city_elsewhere(c.city_there);
            changed = true;
            EXPECT_TRUE(counter_holder.release());
            return true;
        }
        return false;
    };
    RunResult r = run_program(run);
    ASSERT_TRUE(changed) << r.describe();
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(shown(r, 22, "Record 930 was changed at another station - check it and save again"))
        << r.describe();
    CompanyRecord stored{};
    ASSERT_TRUE(company("930", &stored));
    EXPECT_EQ(text_of(stored.address_block.city), c.city_after) << c.what;
    EXPECT_EQ(text_of(stored.phone).substr(0, 10), c.phone_after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeskTwoStations,
    ::testing::Values(
        TwoStations{"different fields: both kept", R"(Enter Enter Enter Enter Enter Enter Enter Enter "2075559999")",
                    "Saco", "Saco", "2075559999"},
        TwoStations{"the same field: this station's edit stands", R"(Enter Enter Enter Enter "Alphaville")", "Betatown",
                    "Alphaville", "2075550930"},
        // F3 saves before the contacts: a save that merged stays on the
        // company, unsaved, and F10 then writes both.
        TwoStations{"F3 keeps a merged record on screen", R"(Enter Enter Enter Enter Enter Enter Enter Enter "2075559999")",
                    "Saco", "Saco", "2075559999", R"(F3 "x" F10)"}),
    [](const auto& info) { return two_stations_name(info.index); });

}  // namespace
