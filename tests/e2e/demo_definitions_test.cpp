// The demo's own reports as taskrun prints them (labels that keep to their
// width, company blocks kept on one page, code descriptions whole), and
// definitions added to the built demo with sampledb --add: refused when
// their code exists, replaced when asked, run by taskrun, the contacts
// untouched; a company list that walks the company file from a start key;
// the examples of the guide for writing reports and letters print what
// the guide shows.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) parts.push_back(part);
    return parts;
}

std::string without_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

class DemoDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        RunRequest build;
        build.program = "sampledb";
        build.args = {"db"};
        RunResult r = run(build);
        ASSERT_EQ(r.exit_code, 0) << r.describe();
    }
    RunResult run(RunRequest r) {
        if (r.directory.empty()) r.directory = tmp_.path();
        return run_program(r);
    }
    RunResult taskrun(const std::string& list, std::vector<std::string> extra = {}) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list, extra);
        r.directory = tmp_.file("db");
        return run(r);
    }
    RunResult add(const std::string& yaml, bool replace) {
        write_file(tmp_.file("add.yaml"), yaml);
        RunRequest r;
        r.program = "sampledb";
        r.args = {"--add"};
        if (replace) r.args.push_back("--replace");
        r.args.insert(r.args.end(), {"add.yaml", "db"});
        return run(r);
    }
    std::string file(const std::string& name) const { return without_returns(read_file(tmp_.file("db/" + name))); }

    TempDir tmp_{true};
};

// The field listing to a full disk ends failed and says why.
TEST_F(DemoDefinitions, AFieldListingThatCannotBeWrittenFails) {
    const std::string cmd = std::string("'") + PELLMARK_BIN_DIR + "/sampledb' --fields '" + tmp_.file("db") +
                            "' >/dev/full 2>'" + tmp_.file("err") + "'";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st)) << cmd;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(read_file(tmp_.file("err")).find("the listing cannot be written"), std::string::npos);
}

// Three labels of 26 across, each line of a label cut to 25 characters:
// the blank between two labels is never written over.
TEST_F(DemoDefinitions, TheLabelsKeepABlankBetweenThem) {
    RunResult r = taskrun("LABELS");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::vector<std::string> lines = split(file("LABELS.TXT"), '\n');
    ASSERT_GT(lines.size(), 60u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 78u) << line;
        for (size_t gap : {25u, 51u})
            if (line.size() > gap) {
                EXPECT_EQ(line[gap], ' ') << line;
            }
    }
}

// Every page of the company report ends with a whole block (its phone
// line) or the total, and the industries print in full.
TEST_F(DemoDefinitions, TheCompanyReportKeepsEachBlockOnOnePage) {
    RunResult r = taskrun("COREPORT", {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string report = file("COMPS.TXT");
    std::vector<std::string> pages = split(report, '\f');
    ASSERT_GT(pages.size(), 3u);
    for (const std::string& page : pages) {
        std::vector<std::string> lines = split(page, '\n');
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        EXPECT_TRUE(last.starts_with("Phone:") || last.starts_with("Companies:")) << last;
    }
    EXPECT_NE(report.find("Hotels, restaurants"), std::string::npos);
    EXPECT_EQ(report.find("Hotels and restauran"), std::string::npos);
}

const char kAdded[] = R"(
reports:
  - code: ZZPHON
    company: true
    title: "Company phone list"
    layout: |
      [COMPANY]
      [22]                            [29]
      [TOTAL]
      Companies: [3]
      [END]
task_lists:
  - name: ZZPHON
    company: true
    selection: A
    no_sort_file: true
    start: {test: 0, key: 1, value: "PENOBSCOT L"}
    steps:
      - {type: REPORT, code: ZZPHON, output: {device: F, printer: TEXT, file: PHONES.TXT}}
)";

// A company list without a sort file walks the company file from its start
// value: the companies whose name begins with it, and no other.
TEST_F(DemoDefinitions, AnAddedReportRunsAndAnExistingCodeIsReplacedOnlyWhenAsked) {
    const std::string contacts = read_file(tmp_.file("db/DEMO/P1.DAT"));
    RunResult added = add(kAdded, false);
    ASSERT_EQ(added.exit_code, 0) << added.describe();
    EXPECT_EQ(read_file(tmp_.file("db/DEMO/P1.DAT")), contacts);
    RunResult r = taskrun("ZZPHON", {"/C"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(file("PHONES.TXT"),
              "Penobscot Lumber Associates     (401) 555-4085\n"
              "Penobscot Lumber Co.            (207) 555-6517\n"
              "Companies:       2\n\f");

    // The same codes again: refused, the report as it was.
    std::string changed = kAdded;
    changed.replace(changed.find("[22]  "), 6, "[22U] ");
    RunResult refused = add(changed, false);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("company report ZZPHON is in DEMO\\CP5.DAT already"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("company task list ZZPHON is in DEMO\\CP7.DAT already"), std::string::npos)
        << refused.err;
    ASSERT_EQ(taskrun("ZZPHON", {"/C"}).exit_code, 0);
    EXPECT_NE(file("PHONES.TXT").find("Penobscot Lumber Co."), std::string::npos);

    RunResult replaced = add(changed, true);
    ASSERT_EQ(replaced.exit_code, 0) << replaced.describe();
    ASSERT_EQ(taskrun("ZZPHON", {"/C"}).exit_code, 0);
    EXPECT_NE(file("PHONES.TXT").find("PENOBSCOT LUMBER CO."), std::string::npos) << file("PHONES.TXT");
    EXPECT_EQ(read_file(tmp_.file("db/DEMO/P1.DAT")), contacts);
}

// The guide shows its examples' layouts and letter lines as the examples
// file has them, and the lines it quotes from what they and the demo print
// (none that holds today's date) are lines of the printed files.
TEST_F(DemoDefinitions, TheGuidesExamplesPrintWhatTheGuideShows) {
    const std::string source = PELLMARK_SOURCE_DIR;
    const std::string examples = read_file(source + "/docs/examples/guide-examples.yaml");
    const std::string guide = read_file(source + "/docs/reports-and-letters.md");
    const YAML::Node described = YAML::Load(examples);
    for (const YAML::Node& report : described["reports"])
        for (const std::string& line : split(report["layout"].as<std::string>(), '\n'))
            EXPECT_NE(guide.find(line + "\n"), std::string::npos) << "guide: " << line;
    for (const YAML::Node& line : described["letters"][0]["pages"][0]["lines"])
        EXPECT_NE(guide.find("- \"" + line.as<std::string>() + "\"\n"), std::string::npos) << "guide: " << line;

    RunResult added = add(examples, false);
    ASSERT_EQ(added.exit_code, 0) << added.describe();
    struct Quoted {
        const char* list;
        bool company;
        const char* file;
        std::vector<std::string> lines;
    };
    const Quoted quoted[] = {
        {"BYSTATE", false, "STATES.TXT",
         {"Mr. Ian I Abbott            Hartford                 49,400          9,332.67",
          "              Total for CT                   18     570,700        171,864.59"}},
        {"REPS", false, "REPS.TXT",
         {"BOUCHARD     Joan       Penobscot Realty Group    Legal services",
          "   since December 18, 1993   1993   (207) 555-7093   visits      20",
          "      Rep HQS          11 contacts           discounts          161,330.34",
          "      All reps         56 contacts           discounts          865,055.38"}},
        {"ACTS", false, "ACTS.TXT",
         {"   October 24, 1994    QUO         4,375.50", "         1 x QUO                   4,375.50",
          "         3 x                       4,375.50"}},
        {"THANKS", false, "THANKS.TXT",
         {"         Thank  you  for your order, and for being our customer since",
          "         Senior Account Manager, (207) 555-0110"}},
        {"PHONES", true, "PHONES.TXT",
         {"Penobscot Dental Co.            (603) 555-8577", "Companies:       8"}},
    };
    for (const Quoted& q : quoted) {
        RunResult r = q.company ? taskrun(q.list, {"/C"}) : taskrun(q.list);
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        const std::string printed = "\n" + file(q.file);
        for (const std::string& line : q.lines) {
            EXPECT_NE(printed.find("\n" + line + "\n"), std::string::npos) << q.file << ": " << line;
            EXPECT_NE(guide.find("    " + line + "\n"), std::string::npos) << "guide: " << line;
        }
    }
}

}  // namespace
