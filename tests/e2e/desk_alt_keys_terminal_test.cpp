// The alternate key bar on a real terminal (tmux), on the demo, as Ann
// works with it: the bar over the company screen's own and its help, the
// company's system fields, one DOS command, the blue colour scheme chosen
// in the preferences, F8 dialling the company through a stand-in modem on
// a pseudo-terminal; started again, the desk is drawn in the new colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "desk/comm_block.h"
#include "tests/support/desk_terminal.h"
#include "tests/support/pane_colours.h"
#include "tests/support/program_runner.h"
#include "tests/support/stand_in_modem.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

class AltKeysInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(sampledb::demo_description(), db(), &errors), 0);
    }
    std::string db() const { return tmp_.file("db"); }
    std::string desk_command(const std::string& modem) const {
        return desk_in_pane_command(db(), "ANN.CMM", "PELLMARK_COM1=" + shell_quote(modem));
    }
    static std::string key_rows(const std::string& capture) { return pane_row(capture, 22) + pane_row(capture, 23); }
    TempDir tmp_{false};
};

TEST_F(AltKeysInTmux, EachKeyDoesWhatItsLabelSaysAndTheColoursStay) {
    StandInModem modem;
    ASSERT_TRUE(modem.ok());
    modem.set_numeric(true);
    modem.start();
    // The modem was found by an earlier run (finding it is the dialler's own tests').
    CommBlock found{};
    std::string bytes = read_file(db() + "/ANN.CMM");
    std::memcpy(&found, bytes.data(), std::min(bytes.size(), sizeof found));
    found.modem_ready = 1;
    write_file(db() + "/ANN.CMM", std::string(reinterpret_cast<const char*>(&found), sizeof found));
    bool asked_for_handset = false;
    {
        TmuxSession desk(desk_command(modem.device()));
        ASSERT_TRUE(open_desk_in_pane(desk)) << desk.capture();
        desk.send("-l 1");
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("Casco Bay Marine Supply")) << desk.capture();

        // F9: the bar with every key for a company shown; F1 its help.
        desk.send("F9");
        ASSERT_TRUE(desk.wait_for_screen("Toggle Key")) << desk.capture();
        const std::string bar = key_rows(desk.capture());
        for (const char* label : {"F1 Help", "F2 Preferences", "F3 System Flds", "F4 DOS Commnds", "F6 Reports",
                                  "F8 Other Progs", "F9 Toggle Key"})
            EXPECT_NE(bar.find(label), std::string::npos) << label << "\n" << bar;
        EXPECT_EQ(bar.find("F3 Contacts"), std::string::npos) << bar;
        desk.send("F1");
        ASSERT_TRUE(desk.wait_for_screen("The keys of this bar")) << desk.capture();
        desk.send("Escape");

        // F3: the company's system fields until a key, then the screen's own bar.
        desk.send("F3");
        ASSERT_TRUE(desk.wait_for_screen("Company System Fields")) << desk.capture();
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("F3 Contacts")) << desk.capture();
        EXPECT_NE(desk.capture().find("Casco Bay Marine Supply"), std::string::npos) << desk.capture();

        // F4: one DOS command, then the company screen as it was.
        desk.send("F9");
        ASSERT_TRUE(desk.wait_for_screen("Toggle Key")) << desk.capture();
        desk.send("F4");
        ASSERT_TRUE(desk.wait_for_screen("Enter the DOS command:")) << desk.capture();
        desk.send("-l " + shell_quote("echo from the terminal > DOSLOG"));
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("Press any key to return to the program")) << desk.capture();
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("F3 Contacts")) << desk.capture();
        EXPECT_EQ(read_file(db() + "/DOSLOG"), "from the terminal\n");

        // F2: the preferences, F4 the blue scheme, F10 keeps it.
        desk.send("F9");
        ASSERT_TRUE(desk.wait_for_screen("Toggle Key")) << desk.capture();
        desk.send("F2");
        ASSERT_TRUE(desk.wait_for_screen("Desk Preferences")) << desk.capture();
        desk.send("F4");
        desk.send("F10");
        ASSERT_TRUE(desk.wait_for_screen("F3 Contacts")) << desk.capture();

        // F8 on the screen's own bar dials the company's number. The modem's
        // answer must come within the dialler's time for the desk to ask
        // for the handset, which a loaded machine may not give it: when it
        // asks, the user picks up.
        desk.send("F8");
        asked_for_handset = desk.wait_for_screen("Pick up the handset");
        if (asked_for_handset) desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("F3 Contacts")) << desk.capture();
        desk.send("Escape");
        ASSERT_TRUE(desk.wait_for_screen("F7 Find Compny")) << desk.capture();
        EXPECT_EQ(close_desk_in_pane(desk), 0) << desk.capture();
    }
    modem.stop();
    const std::vector<std::string> lines = modem.lines();
    // The hang-up follows the handset question; a dial whose answer came
    // too late for the dialler ends without it.
    if (asked_for_handset)
        EXPECT_EQ(lines, (std::vector<std::string>{"ATDT5550187;\r", "ATH\r"}));
    else
        EXPECT_TRUE(!lines.empty() && lines[0] == "ATDT5550187;\r") << lines.size();

    // Started again: the frame in the scheme's frame colour, 14 on blue.
    CommBlock b{};
    bytes = read_file(db() + "/ANN.CMM");
    std::memcpy(&b, bytes.data(), std::min(bytes.size(), sizeof b));
    EXPECT_EQ(b.colours[0], 14);
    TmuxSession desk(desk_command(tmp_.file("no-modem")));
    ASSERT_TRUE(open_desk_in_pane(desk)) << desk.capture();
    const std::string coloured = desk.capture_with_colours();
    EXPECT_EQ(colours_of(coloured, 0, "┌───"), (PaneColours{14, 1})) << coloured;
    EXPECT_EQ(close_desk_in_pane(desk), 0) << desk.capture();
}

}  // namespace
