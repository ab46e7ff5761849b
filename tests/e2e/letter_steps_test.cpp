// taskrun's letter steps end to end on the demo database with contacts,
// letters and task lists of the test's own: LETTER over three contacts to
// a file (copies, a direct walk and its view rights), AUTO LTR through a
// sequence with its ALS activities and due dates, FAX LETTER against a fax
// program that records what it was handed, a killed LETTER run resumed
// without a contact printed twice.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/stalled_pipe.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Three contacts in Testville: a company with "&" in its name and a fax,
// one without a fax, one without a company; their letters, a sequence of
// three and the recording fax program.
const char* kFixture = R"(
contacts:
  - {number: "9101", prefix: Mr., first: Sam, last: Smith, name: "Smith & Sons", street: [1 Mill Lane],
     city: Testville, state: ZZ, zip: "01001", owner: "ANN ", fax: "5085550101", dial_type: "3",
     next_letter: [SEQ1, ""]}
  - {number: "9102", prefix: Ms., first: Ann, last: Acker, name: "Acme Tool Co", street: [2 Forge Road],
     city: Testville, state: ZZ, zip: "01002", owner: "ANN ", next_letter: [SEQ2, ""]}
  - {number: "9103", prefix: Dr., first: Bea, last: Baker, street: [3 Oven Street], city: Testville,
     state: ZZ, zip: "01003", owner: "ANN ", fax: "5085550103", dial_type: "1", next_letter: [SEQ1, ""]}
printers:
  - {code: TEST, description: "Test file", strings: {0: "<FF>\n", 1: "\n", 6: "<START>"}}
letters:
  - {code: HELLO, title: "Hello", form: PLAIN, margins: [1, 60],
     pages: [{lines: ["To [22?]", "Dear [33] [35]:", "A short note.", "[end]"]}]}
  - {code: SEQ1, title: "First", form: PLAIN, margins: [1, 60], next: [SEQ2, 3],
     pages: [{lines: ["SEQ1 for [35U]", "[end]"]}]}
  - {code: SEQ2, title: "Second", form: PLAIN, margins: [1, 60], next: [SEQ3, 0], amount: 7.5,
     pages: [{lines: ["SEQ2 for [35U]", "[end]"]}]}
  - {code: SEQ3, title: "Third", form: PLAIN, margins: [1, 60],
     pages: [{lines: ["SEQ3 for [35U]", "[end]"]}]}
fax:
  commands: ["recfax [doc] [fax] [name]", "", "recfax done"]
  printer: TEST
  program:
    name: recfax
    script: |
      #!/bin/sh
      # Records each call: its arguments, the modes of the document and the
      # batch, and the document itself.
      n=$(ls -d CALL* 2>/dev/null | wc -l)
      d=CALL$((n + 1))
      mkdir "$d"
      printf '%s\n' "$@" > "$d/ARGS"
      doc=$(printf '%s\n' "$1" | sed -e 's/^[A-Za-z]://' -e 's/\\/\//g')
      [ -f "$doc" ] && cp "$doc" "$d/DOC" && stat -c %a "$doc" > "$d/DOCMODE"
      stat -c %a FAXANN.BAT > "$d/BATMODE"
task_lists:
  - name: ZZLETTER
    selection: F
    formula: "A"
    conditions: [{line: A, field: 26, test: EQ, text: "Testville"}]
    steps:
      - {type: LETTER, code: HELLO, output: {device: F, printer: TEST, file: "LETTERS.TXT", copies: 1}}
  - name: ZZCOPIES
    selection: A
    no_sort_file: true
    start: {test: 5, key: 0, value: "      9102"}
    steps:
      - {type: LETTER, code: HELLO, output: {device: F, printer: TEST, file: "COPIES.TXT", copies: 2}}
  - name: ZZSCREEN
    selection: F
    formula: "A"
    conditions: [{line: A, field: 35, test: EQ, text: "Smith"}]
    steps:
      - {type: LETTER, code: HELLO, output: {device: S, copies: 1}}
  - name: ZZSEQ
    selection: F
    formula: "A"
    conditions: [{line: A, field: 26, test: EQ, text: "Testville"}]
    steps:
      - {type: AUTO LTR, output: {device: F, printer: TEST, file: "SEQ.TXT>>", copies: 1}}
  - name: ZZFAX
    selection: F
    formula: "A"
    conditions: [{line: A, field: 26, test: EQ, text: "Testville"}]
    steps:
      - {type: FAX LETTER, code: HELLO}
)";

constexpr char kToday[] = "1994-09-29 10:00:00";   // a Thursday

class LetterSteps : public ::testing::Test {
protected:
    void build(const std::string& extra = "") {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture + (extra.empty() ? "" : "\n---\n" + extra);
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    // Under a fixed today, unless the run is to be killed.
    RunResult taskrun(const std::string& list, std::vector<std::pair<std::string, std::string>> env = {},
                      int timeout = 60, bool fixed_today = true) {
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP " + list};
        r.directory = tmp_.file("db");
        r.env = std::move(env);
        r.env.emplace_back("PATH", std::string(PELLMARK_BIN_DIR) + ":/usr/bin:/bin");
        if (fixed_today) r.faketime = kToday;
        r.timeout_seconds = timeout;
        return run_program(r);
    }
    // ZZFAX run in another directory, with a shell that must not be used.
    static RunResult fax_in(const std::string& dir) {
        RunRequest req;
        req.program = "taskrun";
        req.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP ZZFAX"};
        req.directory = dir;
        req.env = {{"PATH", std::string(PELLMARK_BIN_DIR) + ":/usr/bin:/bin"}, {"COMSPEC", "/bin/sh"}};
        req.faketime = kToday;
        return run_program(req);
    }
    std::string file(const std::string& name) const { return read_file(tmp_.file("db/" + name)); }

    int open(const char* name) { return open_stored_file(std::string("db\\DEMO\\") + name); }
    static std::string id(const char* number) { return stored_record_number(number); }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        EXPECT_EQ(read_contact(open("P1.DAT"), id(number), c), 0) << number;
        return c;
    }
    // The contact's ALS activities as "date sequence amount | note 1 | note 2".
    std::vector<std::string> letters_sent(const char* number) {
        const int h = open("P4.DAT");
        std::vector<std::string> out;
        const std::string key = id(number);
        start_read(h, 0, key.c_str());
        ActivityRecord a{};
        while (read_forward(h, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, key.data(), 10) == 0) {
            if (std::memcmp(a.activity_code, "ALS", 3) == 0) {
                std::string line = std::string(a.activity_date, 8) + " " + std::to_string(a.sequence) + " " +
                                   std::to_string(a.amount).substr(0, 3) + " | " + std::string(note_line(a, 0)) +
                                   " | " + std::string(note_line(a, 1));
                while (!line.empty() && line.back() == ' ') line.pop_back();
                out.push_back(line);
            }
            a = ActivityRecord{};
        }
        return out;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(tmp_.file("db"))) {
            const std::string name = e.path().filename().string();
            if (name.rfind("FF", 0) == 0 || name.rfind("FAX", 0) == 0) out.push_back(name);
        }
        return out;
    }
    TempDir tmp_{true};
};

TEST_F(LetterSteps, LetterPrintsOneLetterForEachOfThreeContacts) {
    build();
    RunResult r = taskrun("ZZLETTER");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(file("LETTERS.TXT"),
              "<START>To Smith & Sons\nDear Sam Smith:\nA short note.\n\n"
              "<FF>\nTo Acme Tool Co\nDear Ann Acker:\nA short note.\n\n"
              // No company: the '?' line is not printed.
              "<FF>\nDear Bea Baker:\nA short note.\n\n<FF>\n");
}

TEST_F(LetterSteps, ALetterOnTheScreenIsNotWrittenOverByTheProgress) {
    build();
    // An empty key script: the run ends at the key that closes the report
    // (message 40), and the screen dumped then shows the letter as the
    // report left it. (With no key script at all the run would go on past
    // that message, which only informs.)
    write_file(tmp_.file("NOKEYS"), "");
    RunResult r = taskrun("ZZSCREEN", {{"PELLMARK_KEYS", tmp_.file("NOKEYS")}});
    ASSERT_EQ(r.exit_code, 66) << r.describe();
    const ScreenDump& shown = r.last_screen();
    EXPECT_EQ(shown.cells(4, 1, 15), "To Smith & Sons") << shown.text();
    EXPECT_EQ(shown.cells(5, 1, 15), "Dear Sam Smith:");
    EXPECT_TRUE(shown.contains("End of the report")) << shown.text();
    EXPECT_FALSE(shown.contains("9101")) << shown.text();
}

TEST_F(LetterSteps, CopiesAndAWalkOverTheDataFileWithItsViewRights) {
    // The list walks P1.DAT itself from 9102 on. With an access list that
    // lets ANN see only her own contacts, 9104 (Bob's) is not printed
    // although no selection filtered the walk.
    build(R"(
contacts:
  - {number: "9104", first: Cy, last: Cole, name: "Cole Farms", city: Elsewhere, state: ZZ, owner: "BOB "}
records:
  - file: VOLUME.SYS
    length: 734
    key: "08DEMO"
    fields:
      - {at: 2, text: "08DEMO", width: 12}
      - {at: 14, text: "ANNA", width: 4}
      - {at: 18, u16: 9}
)");
    RunResult r = taskrun("ZZCOPIES");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string letter_9102 = "To Acme Tool Co\nDear Ann Acker:\nA short note.\n\n";
    const std::string letter_9103 = "Dear Bea Baker:\nA short note.\n\n";
    EXPECT_EQ(file("COPIES.TXT"), "<START>" + letter_9102 + "<FF>\n" + letter_9102 + "<FF>\n" + letter_9103 +
                                      "<FF>\n" + letter_9103 + "<FF>\n");
}

TEST_F(LetterSteps, AutoLetterMovesContactsThroughTheSequence) {
    build();
    ASSERT_EQ(taskrun("ZZSEQ").exit_code, 0);
    EXPECT_EQ(file("SEQ.TXT"), "<START>SEQ1 for SMITH\n\n<FF>\nSEQ2 for ACKER\n\n<FF>\nSEQ1 for BAKER\n\n<FF>\n");
    ContactRecord c = contact("9101");
    EXPECT_EQ(std::string(c.next_letter_code, 6) + std::string(c.next_letter_date, 8), "SEQ2  19941003");
    EXPECT_EQ(std::string(c.last_activity_date, 8) + std::string(c.last_activity_code, 3), "19940929ALS");
    c = contact("9102");
    EXPECT_EQ(std::string(c.next_letter_code, 6) + std::string(c.next_letter_date, 8), "SEQ3          ");

    ASSERT_EQ(taskrun("ZZSEQ").exit_code, 0);
    ASSERT_EQ(taskrun("ZZSEQ").exit_code, 0);
    // The third run: 9102 is at its sequence's end, counted and passed over.
    EXPECT_EQ(letters_sent("9101"),
              (std::vector<std::string>{"19940929 0 0.0 | Sent letter: SEQ1   First                          | "
                                        "Next letter: SEQ2   to be sent on 10/03/1994",
                                        "19940929 1 7.5 | Sent letter: SEQ2   Second                         |",
                                        "19940929 2 0.0 | Sent letter: SEQ3   Third                          |"}));
    EXPECT_EQ(letters_sent("9102"),
              (std::vector<std::string>{"19940929 0 7.5 | Sent letter: SEQ2   Second                         |",
                                        "19940929 1 0.0 | Sent letter: SEQ3   Third                          |"}));
    c = contact("9102");
    EXPECT_EQ(std::string(c.next_letter_code, 6) + std::string(c.next_letter_date, 8), std::string(14, ' '));
    EXPECT_NE(file("SEQ.TXT").find("SEQ3 for SMITH"), std::string::npos);
}

TEST_F(LetterSteps, FaxLetterHandsEachDocumentToTheFaxProgram) {
    build(R"(
contacts:
  - {number: "9105", first: Di, last: Dunn, name: "Dunn <Co> | Partners", city: Testville, state: ZZ,
     owner: "ANN ", fax: "call me", dial_type: "3"}
)");
    RunResult r = taskrun("ZZFAX");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    // 9101 and 9103 are faxed; 9102 has no fax number and 9105 none that
    // can be dialled (a note says so).
    EXPECT_EQ(file("CALL1/ARGS").substr(file("CALL1/ARGS").find('\n') + 1), "15085550101\nSmith---Sons\n");
    EXPECT_EQ(file("CALL1/DOC"), "<START>To Smith & Sons\nDear Sam Smith:\nA short note.\n\n<FF>\n");
    EXPECT_EQ(file("CALL2/ARGS").substr(0, 4), "done");
    EXPECT_EQ(file("CALL3/ARGS").substr(file("CALL3/ARGS").find('\n') + 1), "5550103\nBaker\n");
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/CALL5")));
    for (const char* call : {"CALL1", "CALL3"}) {
        const std::string doc = file(std::string(call) + "/ARGS");
        EXPECT_TRUE(std::regex_search(doc, std::regex(R"(^C:\\.*\\FF[0-9A-Z]{6}\n)"))) << doc;
        EXPECT_EQ(file(std::string(call) + "/DOCMODE"), "600\n");
        EXPECT_EQ(file(std::string(call) + "/BATMODE"), "600\n");
    }
    EXPECT_NE(file("CALL1/ARGS").substr(0, 40), file("CALL3/ARGS").substr(0, 40));   // a document each
    EXPECT_NE(r.err.find("9105 has no fax number that can be dialled"), std::string::npos) << r.err;
    EXPECT_TRUE(leftovers().empty());
    // Unattended, the step's progress line comes once, with its letter.
    const std::regex printing("(^|\n)Printing letters([^\n]*)\n");
    std::vector<std::string> told;
    for (auto m = std::sregex_iterator(r.err.begin(), r.err.end(), printing); m != std::sregex_iterator(); ++m)
        told.push_back((*m)[2]);
    EXPECT_EQ(told, std::vector<std::string>{" HELLO  Hello"}) << r.err;
}

// Run in a directory whose DOS path holds blanks and a shell's command
// separators: the batch and the document paths reach the batch runner and
// the fax program whole, and nothing of the directory's name runs.
TEST_F(LetterSteps, FaxLetterInADirectoryNamedLikeCommands) {
    build();
    const std::string odd = "x y;touch INJECTED;z";
    std::filesystem::rename(tmp_.file("db"), tmp_.file(odd));
    std::filesystem::create_directory(tmp_.file("db"));   // where leftovers() looks: nothing may come here
    const RunResult r = fax_in(tmp_.file(odd));
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string here = tmp_.file(odd);
    EXPECT_EQ(read_file(here + "/CALL1/DOC"), "<START>To Smith & Sons\nDear Sam Smith:\nA short note.\n\n<FF>\n");
    const std::string args = read_file(here + "/CALL1/ARGS");
    EXPECT_EQ(args.substr(0, args.find('\n')).find(odd + "\\FF"), ("C:" + here).size() - odd.size()) << args;
    EXPECT_EQ(args.substr(args.find('\n') + 1), "15085550101\nSmith---Sons\n");
    EXPECT_TRUE(std::filesystem::exists(here + "/CALL3/DOC"));
    for (const std::string& dir : {tmp_.path(), here})
        EXPECT_FALSE(std::filesystem::exists(dir + "/INJECTED")) << dir;
    for (const auto& e : std::filesystem::directory_iterator(here)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.rfind("FF", 0) != 0 && name.rfind("FAX", 0) != 0) << name;
    }
}

// A directory whose name holds a '"', which no batch word can hold: the
// step says so once, faxes nobody and ends failed.
TEST_F(LetterSteps, FaxLetterInADirectoryWithAQuoteFails) {
    build();
    const std::string odd = "say \"hi\"";
    std::filesystem::rename(tmp_.file("db"), tmp_.file(odd));
    const RunResult r = fax_in(tmp_.file(odd));
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    const std::string note = "The fax batch's path cannot hold a '\"'";
    EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(note), r.err.rfind(note)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp_.file(odd) + "/CALL1"));
}

// A run ended by a signal while the fax program has the batch and the
// document: neither is left behind. (SIGINT reaches only the fax program,
// as with system(): the run goes on and removes them itself.)
TEST_F(LetterSteps, ASignalDuringTheFaxProgramLeavesNoWorkFiles) {
    const struct {
        const char* signal;
        int exit_code;
    } cases[] = {{"TERM", 128 + 15}, {"HUP", 128 + 1}, {"INT", 0}};
    for (const auto& c : cases) {
        build();
        write_file(tmp_.file("db/recfax"), std::string("#!/bin/sh\nls FF* FAX* >> SEEN\nkill -") + c.signal +
                                               " $PPID\nsleep 1\n");
        const RunResult r = taskrun("ZZFAX");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.signal << r.describe();
        const std::string seen = file("SEEN");
        EXPECT_NE(seen.find("FAXANN.BAT"), std::string::npos) << c.signal << seen;
        EXPECT_NE(seen.find("FF"), std::string::npos) << c.signal << seen;
        EXPECT_TRUE(leftovers().empty()) << c.signal << " " << (leftovers().empty() ? "" : leftovers()[0]);
        std::filesystem::remove_all(tmp_.file("db"));
    }
}

// A step that cannot print its letters, or whose output fails, is never
// done: it ends failed (exit 7) with what went wrong said.
TEST_F(LetterSteps, AStepThatCannotPrintItsLettersEndsFailed) {
    build(R"(
letters:
  - {code: NOFORM, title: "No form", form: MISSING, margins: [1, 60], pages: [{lines: ["Hello", "[end]"]}]}
  - {code: BROKEN, title: "Broken", form: PLAIN, margins: [1, 60], pages: [{lines: ["Dear [33", "[end]"]}]}
  - {code: WIDE, title: "Too wide", form: PLAIN, margins: [1, 310], pages: [{lines: ["Hello", "[end]"]}]}
  - {code: BACKW, title: "Backwards", form: PLAIN, margins: [61, 60], pages: [{lines: ["Hello", "[end]"]}]}
  - {code: SEQW, title: "Too wide", form: PLAIN, margins: [0, 400], pages: [{lines: ["Hello", "[end]"]}]}
contacts:
  - {number: "9110", first: Wes, last: Wide, city: Wideville, state: ZZ, owner: "ANN ", next_letter: [SEQW, ""]}
task_lists:
  - {name: ZZNOFORM, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Testville"}],
     steps: [{type: LETTER, code: NOFORM, output: {device: F, printer: TEST, file: "OUT.TXT", copies: 1}}]}
  - {name: ZZNOPRN, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Testville"}],
     steps: [{type: LETTER, code: HELLO, output: {device: F, printer: NOPE, file: "OUT.TXT", copies: 1}}]}
  - {name: ZZBROKEN, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Testville"}],
     steps: [{type: LETTER, code: BROKEN, output: {device: F, printer: TEST, file: "OUT.TXT", copies: 1}}]}
  - {name: ZZWIDE, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Testville"}],
     steps: [{type: LETTER, code: WIDE, output: {device: F, printer: TEST, file: "OUT.TXT", copies: 1}}]}
  - {name: ZZBACK, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Testville"}],
     steps: [{type: FAX LETTER, code: BACKW}]}
  - {name: ZZSEQW, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Wideville"}],
     steps: [{type: AUTO LTR, output: {device: F, printer: TEST, file: "OUT.TXT", copies: 1}}]}
)");
    const struct {
        const char* list;
        const char* said;   // on standard error
    } cases[] = {
        {"ZZNOFORM", "The form record is missing"},
        {"ZZNOPRN", "There is no printer record for printer NOPE"},
        {"ZZBROKEN", "A letter line ends inside a field reference"},
        {"ZZWIDE", "The margins of letter WIDE (1 to 310) do not give a line of 1 to 309 columns"},
        {"ZZBACK", "The margins of letter BACKW (61 to 60) do not give a line of 1 to 309 columns"},
        {"ZZSEQW", "The margins of letter SEQW (0 to 400) do not give a line of 1 to 309 columns"},
    };
    for (const auto& c : cases) {
        RunResult r = taskrun(c.list);
        EXPECT_EQ(r.exit_code, 7) << c.list << "\n" << r.describe();
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.list << "\n" << r.err;
    }
    // The contact whose letter cannot print is not moved on.
    const ContactRecord c = contact("9110");
    EXPECT_EQ(std::string(c.next_letter_code, 6), "SEQW  ");
    EXPECT_TRUE(letters_sent("9110").empty());
    EXPECT_TRUE(leftovers().empty());
}

// A fax command line that is longer than a command line may be sends no
// fax: the step ends failed at the first contact, with no file left.
TEST_F(LetterSteps, AFaxWhoseCommandLineIsTooLongEndsFailed) {
    build("fax:\n  commands: [\"recfax [doc][doc][doc][doc][doc][doc][doc][doc]\"]\n");
    RunResult r = taskrun("ZZFAX");
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    EXPECT_NE(r.err.find("A fax command line would be longer than a command line may be"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp_.file("db/CALL1")));
    EXPECT_TRUE(leftovers().empty());
}

// A disk that fills in the middle of a run (a file-size limit reached in
// the middle of the second letter): the step stops there and ends failed;
// AUTO LTR moves on and logs only the contact whose letter went out whole.
TEST_F(LetterSteps, AFullDiskStopsTheLettersAndMovesOnlyTheContactsSent) {
    build(R"(
task_lists:
  - {name: ZZFULL, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Testville"}],
     steps: [{type: LETTER, code: HELLO, output: {device: F, printer: TEST, file: "FULL.TXT>>", copies: 1}}]}
)");
    constexpr long kLimit = 4 << 20;   // above every database file of the fixture
    const std::string filler(static_cast<size_t>(kLimit) - 60, '.');
    struct Case {
        const char* list;
        const char* file;
        const char* kept;   // what the file holds after the filler
    } cases[] = {
        {"ZZFULL", "FULL.TXT", "<START>To Smith & Sons\nDear Sam Smith:\nA short note.\n\n<FF>\nT"},
        {"ZZSEQ", "SEQ.TXT", "<START>SEQ1 for SMITH\n\n<FF>\nSEQ2 for ACKER\n\n<FF>\nSEQ1 for BA"},
    };
    for (const Case& c : cases) {
        write_file(tmp_.file(std::string("db/") + c.file), filler);
        RunRequest req;
        req.program = "taskrun";
        req.args = {"UI ANN", "PW DEMO", "DB DEMO", std::string("OP ") + c.list};
        req.directory = tmp_.file("db");
        req.faketime = kToday;
        req.file_size_limit = kLimit;
        RunResult r = run_program(req);
        EXPECT_EQ(r.exit_code, 7) << c.list << "\n" << r.describe();
        EXPECT_NE(r.err.find("The disk is full"), std::string::npos) << c.list << "\n" << r.err;
        EXPECT_EQ(file(c.file), filler + c.kept) << c.list;
    }
    // The third letter did not go out whole: 9101 and 9102 moved on, 9103 not.
    EXPECT_EQ(std::string(contact("9101").next_letter_code, 6), "SEQ2  ");
    EXPECT_EQ(std::string(contact("9102").next_letter_code, 6), "SEQ3  ");
    EXPECT_EQ(std::string(contact("9103").next_letter_code, 6), "SEQ1  ");
    EXPECT_EQ(letters_sent("9101").size(), 1u);
    EXPECT_EQ(letters_sent("9102").size(), 1u);
    EXPECT_TRUE(letters_sent("9103").empty());
}

// A printer command that fails once it has had every byte: the close
// tells, and the step is not done. (No selection and no copies: a key
// while records are selected or letters print would be taken as the
// user's, so the only keys read are the answers to the printer's message
// and to the question after the failed step.)
TEST_F(LetterSteps, APrinterCommandThatFailsAtTheEndFailsTheStep) {
    build(R"(
task_lists:
  - {name: ZZLPT, selection: A, no_sort_file: true, start: {test: 5, key: 0, value: "      9101"},
     steps: [{type: LETTER, code: HELLO, output: {device: "1", printer: TEST, copies: 0}}]}
)");
    write_file(tmp_.file("KEYS"), "Enter Enter");
    RunResult r = taskrun("ZZLPT", {{"PELLMARK_LPT1", "|cat >/dev/null; exit 1"}, {"PELLMARK_KEYS", tmp_.file("KEYS")}});
    EXPECT_EQ(r.exit_code, 7) << r.describe();
    bool failure_shown = false, question_asked = false;
    for (const ScreenDump& shown : r.screens) {
        failure_shown = failure_shown || shown.contains("Printer I/O error");
        question_asked = question_asked || shown.contains("R: stop and run this step again later");
    }
    EXPECT_TRUE(failure_shown) << r.describe();
    EXPECT_TRUE(question_asked) << r.describe();
}

// Thirty long letters to LPT2, a pipe that the test stops reading after
// the second: taskrun blocks in the middle of a letter and is killed. The
// resumed run prints the rest, and every contact's letter is complete
// exactly once over the two runs.
TEST_F(LetterSteps, AKilledLetterRunResumesWithoutPrintingAContactTwice) {
    constexpr int kContacts = 30;
    std::string extra = "contacts:\n";
    for (int i = 1; i <= kContacts; ++i)
        extra += "  - {number: \"" + std::to_string(9200 + i) + "\", first: K, last: Kay" + std::to_string(i) +
                 ", city: Killington, state: KK, owner: \"ANN \"}\n";
    extra += R"(letters:
  - code: LONG
    form: PLAIN
    margins: [1, 80]
    pages:
      - lines:
          - "BEGIN [35]"
)";
    for (int i = 0; i < 40; ++i)
        extra += "          - \"" + std::string(70, static_cast<char>('a' + i % 26)) + "\"\n";
    extra += R"(          - "END [35]"
          - "[end]"
task_lists:
  - name: ZZKILL
    selection: F
    formula: "A"
    conditions: [{line: A, field: 27, test: EQ, text: "KK"}]
    steps:
      - {type: LETTER, code: LONG, output: {device: "2", printer: TEST, copies: 1}}
)";
    build(extra);
    const std::string fifo = tmp_.file("db/LPT2.PIPE");
    // Two letters, then nothing until the writer is gone.
    StalledPipe port(fifo, "END Kay2\n");
    ASSERT_TRUE(port.made());
    RunResult killed = taskrun("ZZKILL", {{"PELLMARK_LPT2", fifo}}, 4, false);
    const std::string first = port.finish();
    ASSERT_TRUE(killed.timed_out) << killed.describe();

    const std::string second_file = tmp_.file("db/LPT2.TXT");
    RunResult resumed = taskrun("ZZKILL", {{"PELLMARK_LPT2", second_file}}, 60, false);
    ASSERT_EQ(resumed.exit_code, 0) << resumed.describe();
    const std::string second = read_file(second_file);
    std::map<std::string, int> complete;
    for (const std::string* out : {static_cast<const std::string*>(&first), &second}) {
        const std::regex end_mark("END (Kay[0-9]+)\n");
        for (auto m = std::sregex_iterator(out->begin(), out->end(), end_mark); m != std::sregex_iterator(); ++m)
            ++complete[(*m)[1]];
    }
    ASSERT_EQ(complete.size(), static_cast<size_t>(kContacts)) << second;
    for (const auto& [name, count] : complete) EXPECT_EQ(count, 1) << name;
    // The killed run got past the letters that were read, and the second
    // run did not start over.
    EXPECT_NE(first.find("BEGIN Kay3\n"), std::string::npos);
    EXPECT_EQ(second.find("BEGIN Kay1\n"), std::string::npos);
    // A letter cut off by the kill is printed whole by the resumed run.
    const size_t last_begin = first.rfind("BEGIN ");
    const std::string cut = first.substr(last_begin + 6, first.find('\n', last_begin) - last_begin - 6);
    if (first.find("END " + cut + "\n") == std::string::npos) {
        EXPECT_NE(second.find("BEGIN " + cut + "\n"), std::string::npos) << cut;
    }
}

}  // namespace
