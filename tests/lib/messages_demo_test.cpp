// The demo's MESSAGES.SYS and HELP.SYS as the programs read them: texts
// with their arguments, the pass-through message 9999, and help pages
// whose links all lead to pages that exist.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/messages/message_records.h"
#include "lib/messages/messages.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// The demo is built once, under the relative name "demo", which must land inside tmp_ because
// SetUp looks for it there. Each test then runs in that directory, where the message and help
// files are opened by bare name, and TearDown closes the files before stepping back out.
class DemoMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tmp_ = new TempDir();
        std::vector<std::string> errors;
        built_ = sampledb::build(sampledb::demo_description(), "demo", &errors) == 0;
        if (!errors.empty()) first_error_ = errors[0];
    }
    static void TearDownTestSuite() {
        delete tmp_;
        tmp_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(built_) << first_error_;
        std::filesystem::current_path(tmp_->path() + "/demo");
        init_file_table();
    }
    void TearDown() override {
        close_all_files();
        std::filesystem::current_path(tmp_->path());
    }
    static TempDir* tmp_;
    static bool built_;
    static std::string first_error_;
};
TempDir* DemoMessages::tmp_ = nullptr;
bool DemoMessages::built_ = false;
std::string DemoMessages::first_error_;

TEST_F(DemoMessages, TextsTakeTheArgumentsTheProgramsPass) {
    EXPECT_STREQ(get_message_text(17), "Do you want to stop the program? (Y/N)");
    EXPECT_STREQ(get_message_text(44, "LASER "), "There is no printer record for printer LASER ");
    EXPECT_STREQ(get_message_text(34, 5, 2), "Too many digits: the field holds 5 digits with 2 decimals");
    // The formula is cut to ten characters: "A & B | C & D" has 13, and "A & B | C " is what
    // remains, with its last blank.
    EXPECT_STREQ(get_message_text(113, 7, "AND", "A & B | C & D"), "Formula error 7 at \"AND\" in: A & B | C ");
    EXPECT_STREQ(get_message_text(284, 2, 'A'), "Insert volume 2 in drive A, then press a key (Esc stops)");
    // The numbers arrive as text already ten characters wide, so their leading blanks appear in
    // the message.
    EXPECT_STREQ(get_message_text(549, "      1001", "      2001"), "Changing contact       1001 to       2001...");
    // 9999 carries a text the program formats itself.
    EXPECT_STREQ(get_message_text(9999, "FE: 4 <31DEMO      >"), "FE: 4 <31DEMO      >");
}

TEST_F(DemoMessages, EveryHelpLinkLeadsToAPage) {
    int help = 0;
    ASSERT_EQ(open_file(&help, "HELP.SYS", kModeReadOnly), 0);
    start_read(help, 0, "");   // positions before the first page; no page has the empty key
    HelpRecord page;
    std::set<std::string> ids, links;
    while (read_forward(help, 0, &page, sizeof page) == 0) {
        ids.insert(std::string(page.id, kHelpIdLength));
        // A link of blanks only means that there is no page on that side, so it is left out of the
        // check.
        for (const char* link : {page.previous, page.next})
            if (std::string(link, kHelpIdLength) != std::string(kHelpIdLength, ' '))
                links.insert(std::string(link, kHelpIdLength));
        // Clears the record so that nothing of this page is left if the next read fills less of
        // it.
        std::memset(&page, 0, sizeof page);
    }
    for (const char* id : {"FK-017", "FL-156", "FL-157", "FL-158", "OF-136", "FLD#??", "FK-327", "FK-328"})
        EXPECT_EQ(ids.count(id), 1u) << id;
    // Checked only after the last page has been read, since a link may lead to a page further on
    // in the file.
    for (const std::string& link : links) EXPECT_EQ(ids.count(link), 1u) << link;
}

}  // namespace
