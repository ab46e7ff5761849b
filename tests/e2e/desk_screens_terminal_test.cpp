// The company desk on a real terminal (tmux), on the demo, as a user
// works in it: the company screen's page and key bar, F7 finding a company
// by the first letters of its name, PgDn walking the selection, F3 opening
// the contacts, a changed phone number there after leaving and starting
// again; and two terminals on one database in multi-user mode, where the
// second is told the company is in use and then sees the first's change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tools/sampledb/sampledb.h"

namespace {

std::string text_of_phone(const CompanyRecord& c) { return std::string(c.phone, 10); }

class DeskInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(sampledb::demo_description(), db(), &errors), 0);
    }
    void TearDown() override { close_all_files(); }
    std::string db() const { return tmp_.file("db"); }
    std::string desk_command(const std::string& comm) const {
        return "cd " + shell_quote(db()) + " && env -u PELLMARK_KEYS -u PELLMARK_SCREEN TERM=xterm-256color LC_ALL=C.UTF-8 " +
               shell_quote(program_path("compdesk")) + " " + comm;
    }
    // Through the selection and the morning's pause to the company screen.
    static void open_desk(const TmuxSession& desk) {
        ASSERT_TRUE(desk.wait_for_screen("Press any key to continue")) << desk.capture();
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("Good morning.")) << desk.capture();
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("F7 Find Compny")) << desk.capture();
    }
    static void type(const TmuxSession& desk, const std::string& text) { desk.send("-l " + shell_quote(text)); }
    static std::string row(const std::string& capture, int r) {
        size_t at = 0;
        for (int i = 0; i < r; ++i) {
            at = capture.find('\n', at);
            if (at == std::string::npos) return "";
            ++at;
        }
        return capture.substr(at, capture.find('\n', at) - at);
    }
    CompanyRecord company(const char* number) {
        CompanyRecord c{};
        const int h = open_stored_file(db() + "/DEMO/P2.DAT");
        EXPECT_EQ(read_company(h, stored_record_number(number), c), 0) << number;
        close_all_files();
        return c;
    }
    TempDir tmp_{false};
};

TEST_F(DeskInTmux, FindBrowseContactsAndAChangedPhoneThatStays) {
    {
        TmuxSession desk(desk_command("ANN.CMM"));
        open_desk(desk);
        const std::string empty = desk.capture();
        EXPECT_NE(row(empty, 4).find("Number     __________"), std::string::npos) << empty;
        EXPECT_NE(row(empty, 4).find("Companies:         73"), std::string::npos) << empty;
        EXPECT_NE(row(empty, 22).find("F1 Help        F2             F3 Add Company F4 Contacts"), std::string::npos) << empty;

        // PgDn walks the selection: the first company, then the second.
        desk.send("PgDn");
        ASSERT_TRUE(desk.wait_for_screen("Casco Bay Marine Supply")) << desk.capture();
        EXPECT_NE(row(desk.capture(), 22).find("F2 Delete      F3 Contacts"), std::string::npos) << desk.capture();
        desk.send("PgDn");
        ASSERT_TRUE(desk.wait_for_screen("Whitcomb & Hale, Attorneys")) << desk.capture();

        // F3: its contacts; the one contact opens directly. Esc, Esc: back to the company.
        desk.send("F3");
        ASSERT_TRUE(desk.wait_for_screen("Ms. Catherine L. Whitcomb")) << desk.capture();
        desk.send("Escape");
        ASSERT_TRUE(desk.wait_for_screen("Add Contact")) << desk.capture();
        desk.send("Escape");
        ASSERT_TRUE(desk.wait_for_screen("F3 Contacts")) << desk.capture();
        desk.send("Escape");
        ASSERT_TRUE(desk.wait_for_screen("F7 Find Compny")) << desk.capture();

        // F7: the first letters of the name, F7 again for the list, the letter of its line.
        desk.send("F7");
        ASSERT_TRUE(desk.wait_for_screen("Find by key")) << desk.capture();
        type(desk, "Maritime");
        desk.send("F7");
        ASSERT_TRUE(desk.wait_for_screen("End of the list")) << desk.capture();
        desk.send("a");
        ASSERT_TRUE(desk.wait_for_screen("Maritime Provincial Insurance")) << desk.capture();

        // The phone (eight fields on from the name), F10 saves; the list asks
        // whether to drop the company from the selection: N.
        for (int i = 0; i < 8; ++i) desk.send("Enter");
        type(desk, "9025557777");
        desk.send("F10");
        ASSERT_TRUE(desk.wait_for_screen("Remove this company from the selection?")) << desk.capture();
        desk.send("n");
        ASSERT_TRUE(desk.wait_for_screen("F7 Find Compny")) << desk.capture();
        desk.send("Escape");
        ASSERT_TRUE(desk.wait_for_screen("Keep the selection file")) << desk.capture();
        desk.send("n");
        EXPECT_EQ(desk.wait_for_exit(), 0) << desk.capture();
    }
    // Started again: the company shows the new phone.
    TmuxSession desk(desk_command("ANN.CMM"));
    open_desk(desk);
    type(desk, "3");
    desk.send("Enter");
    ASSERT_TRUE(desk.wait_for_screen("(902) 555-7777")) << desk.capture();
    EXPECT_EQ(text_of_phone(company("3")), "9025557777");
}

TEST_F(DeskInTmux, TwoTerminalsOnOneDatabaseNeverLoseAChange) {
    // The demo's own comm files: every desk multi-user, on a list of its own.
    TmuxSession cat(desk_command("CAT.CMM"));
    TmuxSession bob(desk_command("BOB.CMM"));
    open_desk(cat);
    open_desk(bob);

    // Cat shows company 1; Bob is told it is in use.
    type(cat, "1");
    cat.send("Enter");
    ASSERT_TRUE(cat.wait_for_screen("Casco Bay Marine Supply")) << cat.capture();
    type(bob, "1");
    bob.send("Enter");
    ASSERT_TRUE(bob.wait_for_screen("Record 1 is in use at another station")) << bob.capture();
    bob.send("Enter");

    // Cat changes the phone and saves; then Bob gets the company with Cat's phone and changes the city.
    for (int i = 0; i < 8; ++i) cat.send("Enter");
    type(cat, "2075551111");
    cat.send("F10");
    ASSERT_TRUE(cat.wait_for_screen("Remove this company from the selection?")) << cat.capture();
    cat.send("n");
    ASSERT_TRUE(cat.wait_for_screen("F7 Find Compny")) << cat.capture();

    type(bob, "1");
    bob.send("Enter");
    ASSERT_TRUE(bob.wait_for_screen("(207) 555-1111")) << bob.capture();
    for (int i = 0; i < 4; ++i) bob.send("Enter");
    type(bob, "Falmouth");
    bob.send("F10");
    ASSERT_TRUE(bob.wait_for_screen("Remove this company from the selection?")) << bob.capture();
    bob.send("n");
    ASSERT_TRUE(bob.wait_for_screen("F7 Find Compny")) << bob.capture();

    const CompanyRecord stored = company("1");
    EXPECT_EQ(text_of_phone(stored), "2075551111");
    EXPECT_EQ(std::string(field_text(stored.address_block.city)), "Falmouth");
    for (TmuxSession* s : {&cat, &bob}) {
        s->send("Escape");
        ASSERT_TRUE(s->wait_for_screen("Keep the selection file")) << s->capture();
        s->send("n");
        EXPECT_EQ(s->wait_for_exit(), 0) << s->capture();
    }
}

}  // namespace
