// compdesk's letters screen with an outside word processor (kind 1, a
// recording stand-in on PATH): F3 on a new letter copies the standard
// document to the letter's document and hands it over with the field list
// and batch, both private and gone afterwards; a desk killed while the
// word processor runs leaves them, and the desk removes them when it
// starts again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
system_parameters: {word_processor_kind: "1", word_processor: "recwp", documents_dir: DOCS,
                    document_extension: DOC, default_printers: [LASER, DOTMAT, ""]}
companies:
  - {number: "930", name: "Yardley Brokers", city: Yarmouth, state: ME, zip: "04096", phone: "2075550930",
     owner: "JDS "}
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
comm_files:
  - {user: ANN, file: ANNDESK.CMM, task_list: DESKONLY, dos_commands: Y}
)";

// The word processor notes its arguments and keeps the hand-off's files
// (with their modes); with HOLD present it waits until the file goes.
constexpr char kRecorder[] = R"sh(#!/bin/sh
echo "recwp $*" >> LOG
for f in KV3-FLDS.ANN KV3-ANN.BAT; do [ -f "$f" ] && cp "$f" "KEPT-$f" && stat -c "%n %a" "$f" >> MODES; done
while [ -f HOLD ]; do sleep 0.05; done
exit 0
)sh";

class LettersHandoff : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        ASSERT_EQ(sampledb::build(yaml, db(), &errors), 0) << (errors.empty() ? "" : errors[0]);
        write_file(db() + "/recwp", kRecorder);
        ::chmod((db() + "/recwp").c_str(), 0755);
        write_file(db() + "/KV3-STD.DOC", "standard document\r\n");
    }
    std::string db() const { return tmp_.file("db"); }
    bool exists(const std::string& name) const { return std::filesystem::exists(db() + "/" + name); }
    RunRequest desk(const std::string& keys) const {
        RunRequest r;
        r.program = "compdesk";
        r.args = {"ANNDESK.CMM"};
        r.directory = db();
        r.keys = keys;
        r.env = {{"PATH", db() + ":" + std::string(PELLMARK_BIN_DIR) + ":/usr/bin:/bin"}};
        return r;
    }
    TempDir tmp_;
};

TEST_F(LettersHandoff, TheWordProcessorGetsTheDocumentWithTheFieldListAndBatch) {
    const RunResult r = run_program(desk("\"930\" Enter F3 F9 F7 \"WPNEW1\" \"Quote\" F3 Esc Esc Esc Esc Esc Esc"));
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    // The standard document became the letter's, and the word processor was started on it.
    EXPECT_EQ(read_file(db() + "/DOCS/DEMO/WPNEW1.DOC"), "standard document\r\n");
    const std::string log = read_file(db() + "/LOG");
    EXPECT_NE(log.find("recwp"), std::string::npos) << log;
    EXPECT_NE(log.find("WPNEW1.DOC"), std::string::npos) << log;
    EXPECT_EQ(read_file(db() + "/MODES"), "KV3-FLDS.ANN 600\nKV3-ANN.BAT 600\n");
    const std::string list = read_file(db() + "/KEPT-KV3-FLDS.ANN");
    EXPECT_EQ(list.substr(0, 23), "001   Today's Date   \r\n");
    EXPECT_NE(list.find("043S1 AR Name        \r\n"), std::string::npos);
    const std::string batch = read_file(db() + "/KEPT-KV3-ANN.BAT");
    EXPECT_EQ(batch.substr(0, 11), "@echo off\r\n");
    EXPECT_EQ(batch.substr(11, 6), "recwp ");
    EXPECT_FALSE(exists("KV3-FLDS.ANN"));
    EXPECT_FALSE(exists("KV3-ANN.BAT"));
}

TEST_F(LettersHandoff, FilesOfADeskKilledMeanwhileGoWhenItStartsAgain) {
    write_file(db() + "/HOLD", "");
    RunRequest r = desk("\"930\" Enter F3 F9 F7 \"WPNEW2\" \"Quote\" F3 Esc Esc Esc Esc Esc Esc");
    r.kill_when = [this] { return exists("MODES"); };
    const RunResult killed = run_program(r);
    EXPECT_TRUE(killed.timed_out) << killed.describe();
    std::filesystem::remove(db() + "/HOLD");
    ASSERT_TRUE(exists("KV3-FLDS.ANN"));
    ASSERT_TRUE(exists("KV3-ANN.BAT"));
    // The killed run's task list is not resumed; the desk starts afresh.
    const RunResult again = run_program(desk("\"n\" Esc Esc Esc Esc"));
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_FALSE(exists("KV3-FLDS.ANN")) << again.describe();
    EXPECT_FALSE(exists("KV3-ANN.BAT"));
}

}  // namespace
