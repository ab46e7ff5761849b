// The demo's reports print over the demo office: the contacts by state
// with a subtotal per state and the total, and the labels three across.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

class DemoReports : public ReportOffice {
protected:
    void SetUp() override { build_from(sampledb::demo_description()); }

    // The states of the demo's contacts and how many there are.
    std::multiset<std::string> states() {
        std::multiset<std::string> found;
        int p1 = 0;
        EXPECT_EQ(open_file(&p1, "DEMO\\P1.DAT", kModeReadOnly), 0);
        ContactRecord c{};
        start_read(p1, 0, "");
        while (read_forward(p1, 0, &c, sizeof c) == 0)
            found.insert(std::string(c.address_block.state, 2));
        close_file(p1);
        return found;
    }
};

// The printed lines; the dot matrix's reset (control string 23) opens
// and closes the file.
std::vector<std::string> split(std::string text) {
    for (size_t at; (at = text.find("\x1b@")) != std::string::npos;) text.erase(at, 2);
    std::vector<std::string> out;
    std::istringstream in(lines(text));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(DemoReports, ContactsByStateCloseEachStateAndTotalTheOffice) {
    Print how;
    how.printer = "DOTMAT";
    how.sort = {{27, ' '}};
    const std::vector<std::string> printed = split(print("STATES", how));
    EXPECT_EQ(outcome_, StepOutcome::kDone);
    EXPECT_TRUE(g_shown.empty());
    const std::multiset<std::string> all = states();
    const std::set<std::string> distinct(all.begin(), all.end());
    int groups = 0;
    std::string total;
    for (const std::string& l : printed) {
        if (l.find("Total for") != std::string::npos) ++groups;
        if (l.find("All contacts") != std::string::npos) total = l;
    }
    EXPECT_EQ(groups, static_cast<int>(distinct.size()));
    ASSERT_FALSE(total.empty());
    EXPECT_EQ(std::stoi(total.substr(40, 7)), static_cast<int>(all.size()));
}

TEST_F(DemoReports, LabelsPrintThreeAcrossInRowsOfSix) {
    Print how;
    how.printer = "DOTMAT";
    const std::vector<std::string> printed = split(print("LABELS", how));
    EXPECT_EQ(outcome_, StepOutcome::kDone);
    EXPECT_TRUE(g_shown.empty());
    const size_t contacts = states().size();
    ASSERT_EQ(printed.size(), (contacts + 2) / 3 * 6 + 1);   // the last line is the closing form feed
    for (const std::string& l : printed) EXPECT_LE(l.size(), 78u) << l;
    EXPECT_GT(printed[0].size(), 52u);   // three names on the first row
}

// The printer set-up writes PARM.SYS while the step reads it.
TEST_F(DemoReports, AStepWithoutAnOutputPrintsWhereThePrinterSetUpSays) {
    const std::string port = dir_.file("LPT1.OUT");
    setenv("PELLMARK_LPT1", port.c_str(), 1);
    Print how;
    how.device = ' ';
    std::vector<unsigned char> form_block(kFormBlockSize);
    run_settings().form_block = form_block.data();
    ASSERT_TRUE(keyboard_use_script("\"1\" Enter F9"));
    print("STATES", how);
    run_settings().form_block = nullptr;
    unsetenv("PELLMARK_LPT1");
    EXPECT_EQ(outcome_, StepOutcome::kDone);
    EXPECT_NE(read_file(port).find("All contacts"), std::string::npos);
}

}  // namespace
}  // namespace report_test
