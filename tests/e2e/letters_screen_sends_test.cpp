// compdesk's letters screen sending one letter to the contact on screen,
// end to end on the demo: printed to the first printer port's file byte
// for byte, faxed through a recording fax program, merged for a kind-1
// word processor, each recorded as the contact's sent-letter activity once
// and only when it went out; the sent letter read again in the viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/record_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

const char* kFixture = R"(
system_parameters: {word_processor_kind: "1", word_processor: recwp, documents_dir: DOCS,
                    document_extension: DOC, default_printers: [LASER, DOTMAT, ""]}
companies:
  - {number: "930", name: "Yardley & Sons", city: Yarmouth, state: ME, zip: "04096", phone: "2075550930",
     fax: "2075550931", owner: "JDS "}
contacts:
  - {number: "931", company: "930", use_company_address: Y, first: Yvonne, last: Yates, owner: "JDS ",
     fax: "2075550932", dial_type: "3"}
letters:
  - code: SENDME
    title: "One letter"
    form: PLAIN
    margins: [3, 40]
    pages:
      - lines: ["[4]", "Dear [33]!", "[end]"]
  - {code: WPDOC, title: "Merged", form: PLAIN, margins: [1, 60], word_processor: "1",
     document: "DOCS\\WPDOC.DOC", pages: [{lines: ["[end]"]}]}
task_lists:
  - name: DESKONLY
    company: true
    description: "The desk alone"
    selection: A
    no_sort_file: true
    steps:
      - {type: COMPANY}
comm_files:
  - {user: ANN, file: ANNDESK.CMM, task_list: DESKONLY, dos_commands: Y, letters_option: Y}
fax:
  commands: ["recfax [doc] [fax] [name]"]
  printer: FAXPRT
)";

// The fax program keeps the document it was handed; the word processor
// keeps the merge files it was started on.
constexpr char kRecorder[] = R"sh(#!/bin/sh
echo "$(basename "$0") $*" >> LOG
case "$(basename "$0")" in
recfax) cp "$(printf '%s' "$1" | sed -e 's/^[A-Za-z]://' -e 's/\\/\//g')" FAXED ;;
recwp) for f in MERGEANN.*; do [ -f "$f" ] && cat "$f" >> MERGED; done ;;
esac
exit 0
)sh";

class LettersScreenSends : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
        ASSERT_EQ(sampledb::build(yaml, db(), &errors), 0) << (errors.empty() ? "" : errors[0]);
        for (const char* name : {"recfax", "recwp"}) {
            write_file(db() + "/" + name, kRecorder);
            ::chmod((db() + "/" + name).c_str(), 0755);
        }
        std::filesystem::create_directories(db() + "/DOCS/DEMO");
        write_file(db() + "/DOCS/DEMO/WPDOC.DOC", std::string(128, 'H') + "Dear \xae" "F33\xaf\r\n");
        write_file(db() + "/MERGELTR.DOC", std::string(128, 'T') + "template\r\n");
    }
    std::string db() const { return tmp_.file("db"); }
    // The desk on contact 931's letters screen, then these keys. A key
    // typed ahead stops a print, so a send ends the script: the desk then
    // stops for want of a key (exit 66).
    RunResult letters(const std::string& keys, const std::string& port = "PORT1.PRN") const {
        return desk("\"930\" Enter F3 F9 F7 " + keys, port);
    }
    RunResult desk(const std::string& keys, const std::string& port = "PORT1.PRN") const {
        RunRequest r;
        r.program = "compdesk";
        r.args = {"ANNDESK.CMM"};
        r.directory = db();
        // A run the script ended counts as interrupted: the next does not resume it.
        r.keys = (runs_++ == 0 ? "" : "\"n\" ") + keys;
        r.env = {{"PATH", db() + ":" + std::string(PELLMARK_BIN_DIR) + ":/usr/bin:/bin"},
                 {"PELLMARK_LPT1", db() + "/" + port}};
        return run_program(r);
    }
    // The contact's sent-letter activities: code and first note line.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const ActivityRecord& a : read_stored_activities(db() + "/DEMO", "       931"))
            out.push_back(std::string(a.activity_code, 3) + " " + std::string(note_line(a, 0)));
        return out;
    }
    TempDir tmp_;
    mutable int runs_ = 0;
};

TEST_F(LettersScreenSends, APrintGoesToThePortAndIsRecordedOnlyWhenItWentOut) {
    // Left on the printer set-up, or stopped at the form's prompt: no activity.
    RunResult r = letters("\"SENDME\" Enter F9 Esc", "LEFT.PRN");
    ASSERT_EQ(r.exit_code, 66) << r.describe();
    r = letters("\"SENDME\" Enter F9 \"1\" Enter F9 Esc", "STOPPED.PRN");
    ASSERT_EQ(r.exit_code, 66) << r.describe();
    EXPECT_TRUE(sent().empty());

    r = letters("\"SENDME\" Enter F9 \"1\" Enter F9 Enter");
    ASSERT_EQ(r.exit_code, 66) << r.describe();
    // The port's default printer (LASER) with its reset and set-up strings.
    EXPECT_EQ(read_file(db() + "/PORT1.PRN"), std::string("\x1b" "E\x1b(s10H\x1b&l6D") +
                                                  "  Yvonne Yates\r\n"
                                                  "  Dear Yvonne!\r\n"
                                                  "  \r\n"
                                                  "\f\x1b" "E");
    EXPECT_EQ(sent(), (std::vector<std::string>{"LTS Sent letter: SENDME One letter"}));

    // The sent letter read again from its activity: Alt-V in the contact's
    // activities shows its pages, though the system has a word processor.
    r = desk("\"930\" Enter F3 F5 Alt-V");
    bool shown = false;
    for (const ScreenDump& s : r.screens)
        if (s.row(4).find("Start of Letter SENDME") != std::string::npos) {
            shown = true;
            EXPECT_NE(s.row(6).find("Dear [33]!"), std::string::npos) << s.text();
        }
    EXPECT_TRUE(shown) << r.describe();
}

TEST_F(LettersScreenSends, AFaxGoesToTheFaxProgramUnderAFilteredName) {
    const RunResult r = letters("\"SENDME\" Enter F8");
    ASSERT_EQ(r.exit_code, 66) << r.describe();
    const std::string log = read_file(db() + "/LOG");
    EXPECT_NE(log.find(" 12075550932 Yardley---Sons\n"), std::string::npos) << log;
    EXPECT_NE(read_file(db() + "/FAXED").find("Dear Yvonne!"), std::string::npos);
    EXPECT_EQ(sent(), (std::vector<std::string>{"FXS Sent letter: SENDME One letter                     via FAX"}));
}

TEST_F(LettersScreenSends, AKindOneLetterIsMergedThroughTheWordProcessor) {
    const RunResult r = letters("\"WPDOC\" Enter F9");
    ASSERT_EQ(r.exit_code, 66) << r.describe();
    EXPECT_NE(read_file(db() + "/MERGED").find("F33\r\n\"Yvonne\"\r\n"), std::string::npos) << read_file(db() + "/MERGED");
    EXPECT_NE(read_file(db() + "/LOG").find("recwp "), std::string::npos);
    // The desk's output has gone nowhere yet (no printer chosen): not recorded.
    EXPECT_TRUE(sent().empty());
}

}  // namespace
