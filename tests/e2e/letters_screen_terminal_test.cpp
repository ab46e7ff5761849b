// The letters screen on real terminals (tmux), two stations on the demo:
// while Cat holds a letter Bob is told it is in use; once Cat has checked
// it out and let it go, Bob sees whose it is and may neither delete nor
// edit it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/desk_terminal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tools/sampledb/sampledb.h"

namespace {

class LettersInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(sampledb::demo_description(), db(), &errors), 0);
    }
    std::string db() const { return tmp_.file("db"); }
    static void type(const TmuxSession& desk, const std::string& text) { desk.send("-l " + shell_quote(text)); }
    // Through the desk's start to the letters screen of the company's first contact.
    // `listed`: the company has several contacts, chosen from a list.
    static void open_letters(const TmuxSession& desk, const std::string& company, bool listed) {
        ASSERT_TRUE(open_desk_in_pane(desk)) << desk.capture();
        type(desk, company);
        desk.send("Enter");
        ASSERT_TRUE(desk.wait_for_screen("F3 Contacts")) << desk.capture();
        desk.send("F3");
        if (listed) {
            ASSERT_TRUE(desk.wait_for_screen("Letter: choose")) << desk.capture();
            type(desk, "a");
        }
        ASSERT_TRUE(desk.wait_for_screen("F9 More Keys")) << desk.capture();
        desk.send("F9");
        ASSERT_TRUE(desk.wait_for_screen("F7 Letters")) << desk.capture();
        desk.send("F7");
        ASSERT_TRUE(desk.wait_for_screen("Letter code")) << desk.capture();
    }
    TempDir tmp_{false};
};

TEST_F(LettersInTmux, ALetterHeldOrCheckedOutAtAnotherStationIsNotChanged) {
    TmuxSession cat(desk_in_pane_command(db(), "CAT.CMM"));
    TmuxSession bob(desk_in_pane_command(db(), "BOB.CMM"));
    open_letters(cat, "1", true);
    open_letters(bob, "2", false);

    type(cat, "THANKU");
    ASSERT_TRUE(cat.wait_for_screen("Thank you for your order")) << cat.capture();
    type(bob, "THANKU");
    ASSERT_TRUE(bob.wait_for_screen("This letter is in use at another station")) << bob.capture();
    bob.send("Enter");

    cat.send("C-Home");
    ASSERT_TRUE(cat.wait_for_screen("The letter is now checked out to you")) << cat.capture();
    cat.send("Enter");
    cat.send("F10");
    // Written and let go: Cat's form is empty again.
    ASSERT_TRUE(cat.wait_for_screen("Letter code              ______")) << cat.capture();

    type(bob, "THANKU");
    ASSERT_TRUE(bob.wait_for_screen("This letter is checked out to CAT")) << bob.capture();
    bob.send("Enter");
    bob.send("F2");
    ASSERT_TRUE(bob.wait_for_screen("A checked-out letter cannot be deleted")) << bob.capture();
    bob.send("Enter");
    bob.send("F3");
    ASSERT_TRUE(bob.wait_for_screen("A checked-out letter cannot be edited")) << bob.capture();
    bob.send("Enter");
}

}  // namespace
