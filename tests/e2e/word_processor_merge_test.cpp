// taskrun's LETTER, AUTO LTR and FAX LETTER steps for an outside word
// processor of each kind, end to end on the demo database: stand-ins for
// the merge program, the release program and the word processor on PATH
// record every work file they are handed before the step removes them,
// and the tests compare those byte for byte; AUTO LTR over two letter
// groups with the sequence advance, a missing document, a word processor
// that is not there, and AUTO LTR killed at random moments and run again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Three contacts in Mergeton: one whose company holds quotes, one without
// a fax, one without a company, in two letter groups (WPA, WPB).
const char* kFixture = R"(
contacts:
  - {number: "9301", first: Sam, last: Smith, name: "\"Best\" Co", street: [1 Mill Lane], city: Mergeton,
     state: ZZ, zip: "01001", owner: "ANN ", fax: "5085550101", dial_type: "3", next_letter: [WPA, ""]}
  - {number: "9302", first: Ann, last: Acker, name: "Acme Tool Co", street: [2 Forge Road], city: Mergeton,
     state: ZZ, zip: "01002", owner: "ANN ", next_letter: [WPA, ""]}
  - {number: "9303", first: Bea, last: Baker, street: [3 Oven Street], city: Mergeton, state: ZZ, zip: "01003",
     owner: "ANN ", fax: "5085550103", dial_type: "3", next_letter: [WPB, ""]}
letters:
  - {code: WPA, title: "First", form: PLAIN, margins: [1, 60], next: [WPB, 3], pages: [{lines: ["[end]"]}]}
  - {code: WPB, title: "Second", form: PLAIN, margins: [1, 60], next: [WPC, 0], pages: [{lines: ["[end]"]}]}
  - {code: NODOC, title: "No document", form: PLAIN, margins: [1, 60], pages: [{lines: ["[end]"]}]}
fax:
  commands: ["sendfax [doc] [fax] [name]", "", "sendfax done"]
  printer: PLAIN
task_lists:
  - {name: ZZWPLET, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Mergeton"}],
     steps: [{type: LETTER, code: WPA, output: {device: F, printer: PLAIN, file: "X.TXT", copies: 1}}]}
  - {name: ZZWPAUTO, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Mergeton"}],
     steps: [{type: AUTO LTR, output: {device: F, printer: PLAIN, file: "X.TXT", copies: 1}}]}
  - {name: ZZWPFAX, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Mergeton"}],
     steps: [{type: FAX LETTER, code: WPA}]}
  - {name: ZZNODOC, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Mergeton"}],
     steps: [{type: LETTER, code: NODOC, output: {device: F, printer: PLAIN, file: "X.TXT", copies: 1}}]}
)";

constexpr char kToday[] = "1994-09-29 10:00:00";

// Each stand-in notes its name and arguments in LOG; the word processor
// also copies every work file of the merge (and their modes) into CALLn.
constexpr char kRecorder[] = R"sh(#!/bin/sh
echo "$(basename "$0") $*" >> LOG
case "$(basename "$0")" in
recwp)
  n=$(ls -d CALL* 2>/dev/null | wc -l); d=CALL$((n + 1)); mkdir "$d"
  for f in MERGEANN.* FF*; do [ -f "$f" ] && cp "$f" "$d/" && stat -c %a "$f" >> "$d/MODES"; done
  [ -f MERGEANN.DAT ] && cat MERGEANN.DAT >> MERGED ;;
esac
exit 0
)sh";

std::string header(char fill) { return std::string(128, fill); }

// A letter document of each kind naming the first name (33), the last
// name (35) and the company (22), with a duplicate, a name that is no
// merge field and, for kinds 2, 3, 5, an activity field that is passed over.
std::string document_of(char kind) {
    switch (kind) {
    case '1': return header('H') + "Dear \xae" "F33\xaf \xae" "F35\xaf of \xae" "F22\xaf,\r\n\xae" "f33\xaf \xae" "ADDRESS\xaf\r\n";
    case '2': return std::string("WPC2\x10\0\0\0PREFIX!!", 16) + "Dear \x06" "FLD33^ \x06" "fld35^ \x06" "FLD15^ of \x06" "FLD22?X^";
    case '3': return std::string("WPC3\x0c\0\0\0PRE!", 12) + "Dear 6\xde" "FLD33~ 6\xde" "FLD35~ 6\xde" "FLD22~";
    case '5': return std::string("WPC5\x08\0\0\0", 8) + "Dear \xdeL\x01\x02\xde" "FLD33\xde \xdeL\xde" "FLD35\xde \xdeL\xde" "FLD22\xde";
    default: return header('H') + "Dear &FLD33& &FLD35/O& &Dear& &FLD22&\r\n\x1a&FLD99&";
    }
}

class WordProcessorMerge : public ::testing::Test {
protected:
    void build(char kind, const std::string& program = "recwp", const std::string& extra = "") {
        std::vector<std::string> errors;
        const std::string params = "system_parameters: {word_processor_kind: \"" + std::string(1, kind) +
                                   "\", word_processor: \"" + program +
                                   "\", documents_dir: DOCS, document_extension: DOC, default_printers: [LASER, DOTMAT, \"\"]}\n";
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture + "\n---\n" + params +
                                 (extra.empty() ? "" : "\n---\n" + extra);
        ASSERT_EQ(sampledb::build(yaml, db(), &errors), 0) << (errors.empty() ? "" : errors[0]);
        std::filesystem::create_directories(db() + "/DOCS/DEMO");
        for (const char* code : {"WPA", "WPB"}) write_file(db() + "/DOCS/DEMO/" + code + ".DOC", document_of(kind));
        write_file(db() + "/MERGELTR.DOC", header('T') + "template line 1\r\ntemplate line 2\r\nREST\r\n");
        write_file(db() + "/RUN-WP.MAC", "RUN %3.3s %s %s 100%%\r\n");
        write_file(db() + "/FAX-WP.MAC", "FAX %s %s %s\r\n");
        for (const char* name : {"recwp", "run-wp", "FREE-RUN", "sendfax"}) install(name);
    }
    void install(const char* name) {
        write_file(db() + "/" + name, kRecorder);
        ::chmod((db() + "/" + name).c_str(), 0755);
    }
    RunResult taskrun(const std::string& list, int kill_after_ms = 0,
                      std::function<bool()> kill_when = nullptr) {
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP " + list};
        r.directory = db();
        r.env = {{"PATH", db() + ":" + std::string(PELLMARK_BIN_DIR) + ":/usr/bin:/bin"}};
        r.faketime = kToday;
        r.kill_after_ms = kill_after_ms;
        r.kill_when = std::move(kill_when);
        return run_program(r);
    }
    std::string db() const { return tmp_.file("db"); }
    std::string file(const std::string& name) const { return read_file(db() + "/" + name); }
    // The current directory as DOS reports it.
    std::string dos_db() const {
        std::string d = "C:" + db();
        for (char& c : d)
            if (c == '/') c = '\\';
        return d;
    }
    std::vector<std::string> work_files_left() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(db())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("MERGEANN", 0) == 0 || name.rfind("FF", 0) == 0) out.push_back(name);
        }
        return out;
    }
    int open(const char* name) { return open_stored_file(std::string("db\\DEMO\\") + name); }
    std::string next_letter(const char* number) {
        ContactRecord c{};
        EXPECT_EQ(read_contact(open("P1.DAT"), stored_record_number(number), c), 0) << number;
        return std::string(c.next_letter_code, 6);
    }
    int letters_sent(const char* number) {
        const int h = open("P4.DAT");
        const std::string key = stored_record_number(number);
        start_read(h, 0, key.c_str());
        ActivityRecord a{};
        int n = 0;
        while (read_forward(h, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, key.data(), 10) == 0) {
            if (std::memcmp(a.activity_code, "ALS", 3) == 0) ++n;
            a = ActivityRecord{};
        }
        return n;
    }
    TempDir tmp_{true};
};

struct KindCase {
    char kind;
    std::string data;       // the data file after the prefix
    std::string macro;      // kinds 2, 3, 5
};

std::string b(std::initializer_list<int> bytes) {
    std::string s;
    for (int c : bytes) s += static_cast<char>(c);
    return s;
}

TEST_F(WordProcessorMerge, LetterHandsEachKindItsFilesByteForByte) {
    const std::string q = "\"\"\"Best\"\" Co\"";   // the company, its quotes doubled
    const std::string kind1 = "F33,F35,F22\r\n\"Sam\",\"Smith\"," + q + "\r\n\"Ann\",\"Acker\",\"Acme Tool Co\"\r\n" +
                              "\"Bea\",\"Baker\",\"\"\r\n";
    const std::string c2 = b({0xC3, 0x0C, 0xC3}), c4 = b({0xC4, 0x0C, 0xC4, 0x0A});
    const std::string f3 = b({0xDE, 0x31, 4, 0, 4, 0, 0x31, 0xDE, 0x0A}), r3 = b({0xDE, 0x34, 6, 0, 9, 0, 6, 0, 0x34, 0xDE, 0x0A});
    const std::string f5 = b({0xDE, 0x0A, 0x0A, 0, 0, 0, 0, 0x0A, 0, 0xDE, 0xCC});
    const std::string r5 = b({0xDE, 0x0D, 0x0C, 0, 0, 0, 0, 0, 0, 0x0C, 0, 0xDE, 0xCC});
    const std::string macro = "RUN ANN DOCS\\DEMO\\WPA.DOC " + dos_db() + "\\MERGEANN.DAT 100%";
    const KindCase cases[] = {
        {'1', kind1, ""},
        {'2', std::string("WPC2\x10\0\0\0PREFIX!!", 16) + b({0x0E, 0x0A}) + c2 + "FLD33" + c4 + c2 + "FLD35" + c4 + c2 +
                  "FLD22" + c4 + b({0x12, 0x0A, 0x05, 0x0A}) + "Sam\x12\nSmith\x12\n\"Best\" Co\x12\n\x05\n" +
                  "Ann\x12\nAcker\x12\nAcme Tool Co\x12\n\x05\n" + "Bea\x12\nBaker\x12\n\x12\n\x05\n",
         macro},
        {'3', std::string("WPC3\x0c\0\0\0PRE!", 12) + b({0xDE, 0x48, 4, 0, 4, 0, 0x48, 0xDE, 0x0A}) + c2 + "FLD33" + c4 +
                  c2 + "FLD35" + c4 + c2 + "FLD22" + c4 + f3 + r3 + "Sam" + f3 + "Smith" + f3 + "\"Best\" Co" + f3 + r3 +
                  "Ann" + f3 + "Acker" + f3 + "Acme Tool Co" + f3 + r3 + "Bea" + f3 + "Baker" + f3 + f3 + r3,
         macro},
        {'5', std::string("WPC5\x08\0\0\0", 8) + b({0xDE, 0x4E, 0x0A, 0, 1, 0, 0, 0x0A, 0, 0xDE}) + "FLD33;FLD35;FLD22" +
                  b({0xDE, 0x4F, 0x0A, 0, 1, 0, 0, 0x0A, 0, 0xDE}) + r5.substr(0, r5.size() - 1) + "Sam" + f5 + "Smith" + f5 + "\"Best\"\x80" "Co" + f5 +
                  r5 + "Ann" + f5 + "Acker" + f5 + "Acme\x80Tool\x80" "Co" + f5 + r5 + "Bea" + f5 + "Baker" + f5 + f5 + r5,
         macro},
        {'4', "\"Sam\",\"Smith\"," + q + "\r\n\"Ann\",\"Acker\",\"Acme Tool Co\"\r\n\"Bea\",\"Baker\",\"\"\r\n", ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind);
        build(c.kind);
        RunResult r = taskrun("ZZWPLET");
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_EQ(file("CALL1/MERGEANN.DAT"), c.data);
        const std::string dir = dos_db();
        const std::string echo = "@echo off\r\n";
        if (c.kind == '1') {
            EXPECT_EQ(file("CALL1/MERGEANN.DOC"), header('T') + "\xae" "DATA " + (dir + "\\MERGEANN.DAT") +
                                                      std::string(40 - std::min<size_t>(40, dir.size() + 13), ' ') +
                                                      "\xaf\r\n\xae" "INCLUDE DOCS\\DEMO\\WPA.DOC" +
                                                      std::string(23, ' ') + "\xaf\r\nREST\r\n");
            EXPECT_EQ(file("CALL1/MERGEANN.BAT"), echo + "run-wp run-wp.mac\r\nrecwp " + dir + "\\MERGEANN.DOC\r\n" +
                                                      dir + "\\FREE-RUN\r\n");
        } else if (c.kind == '4') {
            EXPECT_EQ(file("CALL1/MERGEANN.DOC"), header('H') + ".df " + dir + "\\MERGEANN.DAT\r\n.rv FLD33,FLD35,FLD22\r\n" +
                                                      ".fi DOCS\\DEMO\\WPA.DOC\r\n.pa \r\n");
            EXPECT_EQ(file("CALL1/MERGEANN.BAT"), echo + "recwp " + dir + "\\MERGEANN.DOC /m /x\r\n");
        } else {
            EXPECT_EQ(file("CALL1/MERGEANN.MAC"), c.macro);
            EXPECT_EQ(file("CALL1/MERGEANN.BAT"), echo + "run-wp MERGEANN.MAC\r\nrecwp\r\n" + dir + "\\FREE-RUN\r\n");
        }
        // Private while they live, gone afterwards.
        EXPECT_EQ(file("CALL1/MODES"), "600\n600\n600\n");
        EXPECT_TRUE(work_files_left().empty()) << work_files_left()[0];
        system(("ls " + db() + " " + db() + "/DEMO | head -50").c_str());
        std::filesystem::remove_all(db());
    }
}

// The first group (WPA: 9301, 9302) and the second (WPB: 9303) get a merge
// each; then each contact moves on once, with one ALS activity.
TEST_F(WordProcessorMerge, AutoLetterMergesEachGroupAndMovesItsContactsOn) {
    build('1');
    RunResult r = taskrun("ZZWPAUTO");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(file("CALL1/MERGEANN.DAT"),
              "F33,F35,F22\r\n\"Sam\",\"Smith\",\"\"\"Best\"\" Co\"\r\n\"Ann\",\"Acker\",\"Acme Tool Co\"\r\n");
    EXPECT_EQ(file("CALL2/MERGEANN.DAT"), "F33,F35,F22\r\n\"Bea\",\"Baker\",\"\"\r\n");
    EXPECT_FALSE(std::filesystem::exists(db() + "/CALL3"));
    EXPECT_EQ(next_letter("9301"), "WPB   ");
    EXPECT_EQ(next_letter("9302"), "WPB   ");
    EXPECT_EQ(next_letter("9303"), "WPC   ");
    for (const char* n : {"9301", "9302", "9303"}) EXPECT_EQ(letters_sent(n), 1) << n;
    EXPECT_TRUE(work_files_left().empty());
}

// A group whose document is missing is passed over: its contact is not
// moved on and gets no ALS activity; the other group goes out.
TEST_F(WordProcessorMerge, AutoLetterMovesOnlyTheContactsWhoseLetterWasMerged) {
    build('3');
    std::filesystem::remove(db() + "/DOCS/DEMO/WPB.DOC");
    RunResult r = taskrun("ZZWPAUTO");
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("The letter's document cannot be read: DOCS\\DEMO\\WPB.DOC"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(db() + "/CALL2"));
    EXPECT_EQ(next_letter("9301"), "WPB   ");
    EXPECT_EQ(next_letter("9303"), "WPB   ");
    EXPECT_EQ(letters_sent("9303"), 0);
    EXPECT_TRUE(work_files_left().empty());
}

// Kinds 2, 3, 5: one merge and fax batch per contact with a number; the
// contact without one is passed over with a note.
TEST_F(WordProcessorMerge, FaxLetterMergesAndFaxesEachContactWithANumber) {
    for (char kind : {'2', '3', '5'}) {
        SCOPED_TRACE(std::string("kind ") + kind);
        build(kind);
        RunResult r = taskrun("ZZWPFAX");
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        EXPECT_NE(r.err.find("Contact       9302 has no fax number that can be dialled; passed over"), std::string::npos)
            << r.err;
        EXPECT_TRUE(std::filesystem::exists(db() + "/CALL2"));
        EXPECT_FALSE(std::filesystem::exists(db() + "/CALL3"));
        const std::string batch = file("CALL1/MERGEANN.BAT");
        const std::string macro = file("CALL1/MERGEANN.MAC");
        ASSERT_EQ(macro.rfind("FAX " + dos_db() + "\\FF", 0), 0u) << macro;
        const std::string document = macro.substr(4, macro.find(' ', 4) - 4);
        EXPECT_EQ(macro, "FAX " + document + " DOCS\\DEMO\\WPA.DOC " + dos_db() + "\\MERGEANN.DAT");
        EXPECT_EQ(batch, "@echo off\r\nrun-wp MERGEANN.MAC\r\nrecwp\r\n" + dos_db() + "\\FREE-RUN\r\nsendfax " + document +
                             " 15085550101 XBest--Co" + std::string(24, ' ') + "\r\nsendfax done" + std::string(38, ' ') + "\r\n");
        EXPECT_NE(file("CALL2/MERGEANN.BAT").find("15085550103 Baker "), std::string::npos);
        EXPECT_TRUE(work_files_left().empty()) << work_files_left()[0];
        system(("ls " + db() + " " + db() + "/DEMO | head -50").c_str());
        std::filesystem::remove_all(db());
    }
}

// A missing document, a missing template or a word processor that is not
// installed: the step fails (never exit 0), no contact moves on, no work
// file stays.
TEST_F(WordProcessorMerge, AMergeThatCannotBeHandedOverFails) {
    build('1');
    RunResult nodoc = taskrun("ZZNODOC");
    EXPECT_NE(nodoc.exit_code, 0) << nodoc.describe();
    EXPECT_NE(nodoc.err.find("The letter's document cannot be read: DOCS\\DEMO\\NODOC.DOC"), std::string::npos);
    std::filesystem::remove(db() + "/MERGELTR.DOC");
    RunResult notemplate = taskrun("ZZWPLET");
    EXPECT_NE(notemplate.exit_code, 0) << notemplate.describe();
    EXPECT_NE(notemplate.err.find("MERGELTR.DOC cannot be read"), std::string::npos) << notemplate.err;
    std::filesystem::remove_all(db());

    build('3', "nosuchwp");
    RunResult nowp = taskrun("ZZWPAUTO");
    EXPECT_NE(nowp.exit_code, 0) << nowp.describe();
    EXPECT_EQ(next_letter("9301"), "WPA   ");
    EXPECT_EQ(letters_sent("9301"), 0);
    EXPECT_TRUE(work_files_left().empty()) << work_files_left()[0];
}

// With DOS commands not allowed no batch runs: nothing counts as merged.
TEST_F(WordProcessorMerge, WithoutDosCommandsNoContactMovesOn) {
    build('3', "recwp", "system_parameters: {dos_commands: N}\n");
    RunResult r = taskrun("ZZWPAUTO");
    EXPECT_NE(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("DOS commands are not allowed"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(db() + "/CALL1"));
    EXPECT_EQ(next_letter("9301"), "WPA   ");
    EXPECT_EQ(letters_sent("9301"), 0);
    EXPECT_TRUE(work_files_left().empty()) << work_files_left()[0];
}

// AUTO LTR over 60 contacts in runs of equal letters, killed again and
// again at random moments while it is not handing a group to the word
// processor, then run to its end: every contact's letter is merged once,
// and every contact moves on once.
TEST_F(WordProcessorMerge, AKilledAutoLetterMergeResumedMergesAndMovesEachContactOnce) {
    std::string extra = "contacts:\n";
    const char* codes[] = {"WPA", "WPB"};
    for (int i = 1; i <= 60; ++i)
        extra += "  - {number: \"" + std::to_string(9400 + i) + "\", first: K, last: Kay" + std::to_string(i) +
                 ", city: Killington, owner: \"ANN \", next_letter: [" + codes[(i / 7) % 2] + ", \"\"]}\n";
    extra += R"(task_lists:
  - {name: ZZWPKILL, selection: F, formula: "A", conditions: [{line: A, field: 26, test: EQ, text: "Killington"}],
     steps: [{type: AUTO LTR, output: {device: F, printer: PLAIN, file: "X.TXT", copies: 1}}]}
)";
    build('1', "recwp", extra);
    write_file(db() + "/DOCS/DEMO/WPA.DOC", header('H') + "\xae" "F21\xaf");
    write_file(db() + "/DOCS/DEMO/WPB.DOC", header('H') + "\xae" "F21\xaf");
    // The first kills come early, so even a fast machine is killed a few
    // times; later ones may come later, so a slow one gets to the end.
    std::mt19937 random(12345);
    int runs = 0;
    for (; runs < 40; ++runs) {
        const auto start = std::chrono::steady_clock::now();
        const auto after = std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 100 + 30 * runs)(random));
        const std::string batch = db() + "/MERGEANN.BAT";
        RunResult r = taskrun("ZZWPKILL", 0, [&] {
            return std::chrono::steady_clock::now() - start > after && !std::filesystem::exists(batch);
        });
        if (!r.timed_out) {
            ASSERT_EQ(r.exit_code, 0) << r.describe();
            break;
        }
        // Killed once its restart record was gone: the list was done, and a
        // start after that would be a new run of it.
        if (!restart_record_left(db() + "/DEMO/P7.DAT") && !file("MERGED").empty()) break;
    }
    ASSERT_LT(runs, 40);
    std::map<std::string, int> merged;
    std::istringstream lines(file("MERGED"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("\"", 0) == 0) ++merged[line.substr(1, line.find('"', 1) - 1)];
    ASSERT_EQ(merged.size(), 60u) << file("MERGED");
    for (const auto& [number, count] : merged) EXPECT_EQ(count, 1) << number;
    for (int i = 1; i <= 60; ++i) {
        const std::string number = std::to_string(9400 + i);
        EXPECT_EQ(letters_sent(number.c_str()), 1) << number;
        EXPECT_EQ(next_letter(number.c_str()), std::string(codes[(i / 7) % 2]) == "WPA" ? "WPB   " : "WPC   ") << number;
    }
    EXPECT_GE(runs, 3) << "too few runs were killed";
    EXPECT_TRUE(work_files_left().empty());
}

}  // namespace
