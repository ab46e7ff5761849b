// The hand-off's two formats on the demo office: the merge field list
// (the fixed lines, plain, coded and rep fields by kind, a field without
// its definition left out) and the batch lines by the word processor's
// path, WPTEST and the resident program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desk/letters/wp_handoff.h"
#include "lib/files/file_table.h"
#include "tests/desk/demo_desk_fixture.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

class WpHandoff : public DemoDeskFixture {
protected:
    void SetUp() override {
        DemoDeskFixture::SetUp();
        ASSERT_EQ(open_file(&ddb_, "DEMO\\DDB.SYS", kModeReadOnly), 0);
        ASSERT_EQ(read_record(ddb_, kContactDictionaryKey, stored_.get(), sizeof *stored_), 0);
        unsetenv("WPTEST");
    }
    void TearDown() override {
        unsetenv("WPTEST");
        DemoDeskFixture::TearDown();
    }
    int ddb_ = 0;
    std::unique_ptr<DictionaryRecord> stored_ = std::make_unique<DictionaryRecord>();
};

TEST_F(WpHandoff, TheFieldListNamesEveryMergeField) {
    const std::vector<std::string> doc = lines_of(merge_field_list_text(ddb_, *stored_, '1'));
    const std::vector<std::string> codes = lines_of(merge_field_list_text(ddb_, *stored_, '2'));
    ASSERT_GT(doc.size(), 11u);
    EXPECT_EQ(doc[0], "001   Today's Date   ");
    EXPECT_EQ(doc[10], "011   Address Blk 8  ");
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The rep field 43: eight sub-entries, 'S' for kinds 1 and 4, '.' otherwise.
    EXPECT_TRUE(has(doc, "043S3 AR Phone #     "));
    EXPECT_TRUE(has(doc, "043S8 AR Address 4   "));
    EXPECT_TRUE(has(codes, "043.3 AR Phone #     "));
    // No activity field (12 to 20) is listed.
    for (const std::string& l : doc) {
        const int n = std::atoi(l.substr(0, 3).c_str());
        EXPECT_TRUE(n <= 11 || n >= 21) << l;
    }

    // Without stored fields only the fixed lines; a field without its
    // definition record is left out.
    DictionaryRecord none = *stored_;
    none.field_count = 0;
    EXPECT_EQ(lines_of(merge_field_list_text(ddb_, none, '1')).size(), 11u);
    DictionaryRecord unknown = *stored_;
    std::memcpy(unknown.entries[0].name, "No Such Field  ", 15);
    EXPECT_EQ(lines_of(merge_field_list_text(ddb_, unknown, '1')).size(), doc.size() - 1);
}

TEST_F(WpHandoff, TheBatchChangesToTheProgramsDirectoryAndStartsItOnTheDocument) {
    struct Case {
        const char* program;
        const char* document;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"WP", "C:\\DOCS\\LET1.DOC", {"@echo off", "WP C:\\DOCS\\LET1.DOC"}},
        {"E:\\WP\\WP.EXE", "C:\\DOCS\\LET1.DOC", {"@echo off", "E:", "cd \\WP", "WP.EXE C:\\DOCS\\LET1.DOC"}},
        {"\\WP51\\WP.EXE", "", {"@echo off", "cd \\WP51", "WP.EXE"}},
        {"E:\\WP.EXE", "C:\\MY DOCS\\A.DOC", {"@echo off", "E:", "cd \\", "WP.EXE \"C:\\MY DOCS\\A.DOC\""}},
    };
    for (const Case& c : cases) {
        char field[31];
        std::snprintf(field, sizeof field, "%-30s", c.program);
        EXPECT_EQ(lines_of(handoff_batch_text("KV3-FLDS.ANN", '1', 'X', field, c.document)), c.lines) << c.program;
    }
    // WPTEST keeps DOS echoing; "wp-tsr.exe" here brings in the resident
    // program before and its release program after.
    setenv("WPTEST", "", 1);
    std::ofstream("wp-tsr.exe") << "";
    char field[31];
    std::snprintf(field, sizeof field, "%-30s", "WP");
    const std::vector<std::string> lines = lines_of(handoff_batch_text("KV3-FLDS.ANN", '2', 'X', field, "A.DOC"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "wp-tsr KV3-FLDS.ANN 2 X");
    EXPECT_EQ(lines[1], "WP A.DOC");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 8), "\\FREE-WP");
}

}  // namespace
