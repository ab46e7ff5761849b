// A run killed at any moment and started again applies every record change
// exactly once: a chain is killed with SIGKILL at random moments and
// started again from its head, and the contacts and activities it leaves
// are compared, record by record, with those of a run that was never
// killed, and the files the chain prints byte for byte with its files.
// The chains: an ACTIVITY list and an UPDATE list (an add, on the very
// field the selection sorts by) over some 3,000 contacts; two AUTO LTR
// lists, over a sort file and over the data file, moving some 600
// contacts a letter on each; two LETTER lists over some 2,000 contacts.
// The first chain also shows that a contact whose summary cannot be
// written keeps its activities as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_records.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Field 64 is the demo's Budget: the UPDATE list walks the contacts sorted
// by it, highest first, and adds to it, so a selection made again after a
// kill would meet the records already raised once more.
const char* kChain = R"(
generated_office:
  contacts: 3000
  companies: 300
  max_activities: 2
task_lists:
  - name: KILLACT
    description: "An activity for every contact"
    selection: A
    sort: [{field: 64}]
    next: KILLUPD
    steps:
      - type: ACTIVITY
        activity: {date: "19950301", code: VIS, follow_up: ["19950315", CAL], rep: "~~~", note: "Visited"}
  - name: KILLUPD
    description: "Budgets raised, highest first"
    selection: A
    sort: [{field: 64, descending: true}]
    steps:
      - type: UPDATE
        update: [{field: Budget, add: "50"}]
)";

constexpr char kToday[] = "1995-03-06 12:00:00";
constexpr int kKillsWanted = 30;
constexpr int kKillsPerTrial = 12;
constexpr int kLongestKillMs = 1400;

// Every record of a file, in key order, as its bytes.
std::vector<std::string> records(const std::string& dir, const char* file) {
    return read_stored_records(dir + "/DEMO/" + file);
}

size_t first_difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// The bytes around a place of a long file, for a failure message.
std::string excerpt(const std::string& text, size_t at) {
    const size_t from = at > 40 ? at - 40 : 0;
    return text.substr(from, 80);
}

bool restart_left(const std::string& dir) { return restart_record_left(dir + "/DEMO/P7.DAT"); }

// P1.DAT and P4.DAT of `dir` record for record as those of `reference`.
void expect_same_contacts_and_activities(const std::string& reference, const std::string& dir) {
    for (const char* file : {"P1.DAT", "P4.DAT"}) {
        const std::vector<std::string> want = records(reference, file);
        const std::vector<std::string> got = records(dir, file);
        ASSERT_EQ(got.size(), want.size()) << file;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_TRUE(got[i] == want[i]) << file << " record " << i << ": " << got[i].substr(2, 10);
    }
}

class ResumeAfterKill : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + description();
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("base"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    virtual std::string description() const { return kChain; }
    virtual const char* head() const { return "KILLACT"; }
    // Whether a run killed once its restart record was gone had finished
    // the chain; `activities_before` the base's activity count.
    virtual bool finished(const std::string& dir, size_t activities_before) const {
        return !restart_left(dir) && records(dir, "P4.DAT").size() > activities_before;
    }
    // The files the chain prints, in the database directory: each killed
    // and resumed run leaves them as the run that was never killed.
    virtual std::vector<std::string> outputs() const { return {}; }
    std::string copy_of_base(const std::string& name) {
        const std::string dir = tmp_.file(name);
        std::filesystem::remove_all(dir);
        std::filesystem::copy(tmp_.file("base"), dir, std::filesystem::copy_options::recursive);
        return dir;
    }
    // The chain run whole, never killed; *took: how long it ran, at least
    // 100 ms (the kills fall anywhere in that time).
    RunResult timed_chain(const std::string& dir, int* took) const {
        const auto started = std::chrono::steady_clock::now();
        RunResult whole = chain(dir);
        const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        *took = std::max(100, static_cast<int>(ran.count()));
        return whole;
    }
    // `stop_at`: the program kills itself at that stop point.
    RunResult chain(const std::string& dir, int kill_after_ms = 0, const char* stop_at = nullptr) const {
        RunRequest r;
        if (stop_at != nullptr) r.env.emplace_back("PELLMARK_STOP_AT", stop_at);
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", std::string("OP ") + head()};
        r.directory = dir;
        r.faketime = kToday;
        r.kill_after_ms = kill_after_ms;
        return run_program(r);
    }
    // Trials on fresh copies, each killed up to `per_trial` times at random
    // moments of up to `longest_ms` and then run to its end, until
    // `kills_wanted` kills were made: each leaves P1.DAT and P4.DAT as the
    // run in `reference`, which was never killed, left them.
    void expect_killed_runs_end_as(const std::string& reference, int kills_wanted, int per_trial, int longest_ms) {
        const std::vector<std::string> contacts = records(reference, "P1.DAT");
        const std::vector<std::string> activities = records(reference, "P4.DAT");
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        int longest = longest_ms;
        int kills = 0;
        const size_t before = records(tmp_.file("base"), "P4.DAT").size();
        // A loaded machine ends more runs before their kill: trials go on until enough were killed.
        for (int trial = 0; kills < kills_wanted && trial < 4 * kills_wanted; ++trial) {
            const std::string dir = copy_of_base("trial");
            std::string moments;
            RunResult last;
            for (int k = 0; k < per_trial; ++k) {
                const int ms = std::uniform_int_distribution<int>(10, longest)(random);
                last = chain(dir, ms);
                if (!last.timed_out) {
                    // A whole run ended before its kill: the reference ran
                    // slower than runs do now, so the kills come earlier.
                    if (k == 0) longest = std::max(20, ms - 1);
                    break;
                }
                ++kills;
                moments += " " + std::to_string(ms);
                // Killed after its last restart record went: the chain was done.
                if (finished(dir, before)) {
                    last = RunResult{};
                    last.exit_code = 0;
                    break;
                }
            }
            if (last.timed_out) last = chain(dir);
            ASSERT_EQ(last.exit_code, 0) << "seed " << seed << ", killed at" << moments << " ms\n" << last.describe();
            const std::vector<std::string> got_contacts = records(dir, "P1.DAT");
            const std::vector<std::string> got_activities = records(dir, "P4.DAT");
            ASSERT_EQ(got_contacts.size(), contacts.size()) << "seed " << seed << ", killed at" << moments;
            ASSERT_EQ(got_activities.size(), activities.size()) << "seed " << seed << ", killed at" << moments;
            for (size_t i = 0; i < contacts.size(); ++i)
                ASSERT_EQ(got_contacts[i], contacts[i]) << "contact " << contacts[i].substr(2, 10) << ", seed " << seed
                                                        << ", killed at" << moments;
            for (size_t i = 0; i < activities.size(); ++i)
                ASSERT_EQ(got_activities[i], activities[i]) << "activity " << activities[i].substr(2, 19)
                                                            << ", seed " << seed << ", killed at" << moments;
            for (const std::string& name : outputs()) {
                const std::string want = read_file(reference + "/" + name);
                const std::string got = read_file(dir + "/" + name);
                ASSERT_FALSE(want.empty()) << name;
                ASSERT_TRUE(got == want) << name << " differs from byte " << first_difference(got, want) << " of "
                                         << want.size() << " (" << got.size() << " bytes): \""
                                         << excerpt(got, first_difference(got, want)) << "\" for \""
                                         << excerpt(want, first_difference(got, want)) << "\", seed " << seed
                                         << ", killed at" << moments;
            }
            // A run that ended leaves no restart record behind.
            EXPECT_FALSE(restart_left(dir));
        }
        EXPECT_GE(kills, kills_wanted);
    }
    TempDir tmp_{true};
};

TEST_F(ResumeAfterKill, EveryChangeIsMadeOnceHoweverOftenTheRunIsKilled) {
    const std::string reference = copy_of_base("reference");
    const RunResult whole = chain(reference);
    ASSERT_EQ(whole.exit_code, 0) << whole.describe();
    ASSERT_GT(records(reference, "P4.DAT").size(), records(tmp_.file("base"), "P4.DAT").size() + 2900);
    EXPECT_FALSE(restart_left(reference));
    expect_killed_runs_end_as(reference, kKillsWanted, kKillsPerTrial, kLongestKillMs);
}

// Another program holds P1.DAT's write lock for as long as it lives, so
// that every write of a contact fails (as on a full disk) while the
// activities can still be written.
class ContactFileHeld {
public:
    explicit ContactFileHeld(const std::string& dir) : held_(dir + "/HELD") {
        pid_ = fork();
        if (pid_ == 0) {
            // A group of its own, its output nowhere: it ends whole, and
            // leaves no pipe of the test's open.
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDWR);
            if (null < 0 || chdir(dir.c_str()) != 0) _exit(90);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execlp("sqlite3", "sqlite3", "DEMO/P1.DAT", "BEGIN IMMEDIATE;", ".shell touch HELD; sleep 120",
                   static_cast<char*>(nullptr));
            _exit(91);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists(held_); ++i) usleep(20000);
    }
    bool holding() const { return std::filesystem::exists(held_); }
    ~ContactFileHeld() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    std::string held_;
    pid_t pid_ = -1;
};

// The activity is written before the contact's summary: when the contact
// cannot be written, its new activity is taken back and the run ends at
// the file-error report; the next run makes the contact whole.
TEST_F(ResumeAfterKill, AContactThatCannotBeWrittenKeepsItsActivitiesAsTheyWere) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 command";
    const std::string reference = copy_of_base("reference");
    ASSERT_EQ(chain(reference).exit_code, 0);
    const std::string dir = copy_of_base("held");
    const std::vector<std::string> contacts_before = records(dir, "P1.DAT");
    const std::vector<std::string> activities_before = records(dir, "P4.DAT");
    {
        ContactFileHeld held(dir);
        ASSERT_TRUE(held.holding());
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP KILLACT"};
        r.directory = dir;
        r.faketime = kToday;
        // No key: the file-error report's wait for one ends the run.
        const RunResult failed = run_program(r);
        EXPECT_NE(failed.exit_code, 0);
        EXPECT_NE(failed.last_screen().text().find("File Error: 85"), std::string::npos) << failed.describe();
    }
    EXPECT_EQ(records(dir, "P4.DAT"), activities_before);
    EXPECT_EQ(records(dir, "P1.DAT"), contacts_before);
    ASSERT_EQ(chain(dir).exit_code, 0);
    EXPECT_EQ(records(dir, "P4.DAT"), records(reference, "P4.DAT"));
    EXPECT_EQ(records(dir, "P1.DAT"), records(reference, "P1.DAT"));
}

// AUTO LTR, twice over the same contacts: first over a sort file, then over
// the data file itself. Every contact is printed its letter and moved on,
// with an ALS activity: a run killed between the activity and the contact,
// or between the contact and the progress after it, must neither add the
// activity again nor move the contact two letters on.
const char* kSequenceChain = R"(
printers:
  - {code: TEST, description: "Test file", strings: {0: "<FF>\n", 1: "\n", 2: "<M>\n", 6: "<START>"}}
letters:
  - {code: SEQ1, title: "First", form: PLAIN, margins: [1, 60], next: [SEQ2, 3],
     pages: [{lines: ["SEQ1 for [35U], letter [3]", "[end]"]}]}
  - {code: SEQ2, title: "Second", form: PLAIN, margins: [2, 60], next: [SEQ3, 0], amount: 7.5,
     pages: [{lines: ["SEQ2 for [35U], letter [3]", "[end]"]}, {lines: ["page [2]", "[end]"]}]}
  - {code: SEQ3, title: "Third", form: PLAIN, margins: [3, 60],
     pages: [{lines: ["SEQ3 for [35U], letter [3]", "[end]"]}]}
task_lists:
  - name: KILLSEQ1
    description: "The next letters of Killtown, by last name"
    selection: F
    formula: "A"
    conditions: [{line: A, field: 26, test: EQ, text: "Killtown"}]
    sort: [{field: 35}]
    next: KILLSEQ2
    steps:
      - {type: AUTO LTR, output: {device: F, printer: TEST, file: "SEQ1.TXT>>", copies: 1}}
  - name: KILLSEQ2
    description: "The next letters of everyone, by number"
    selection: A
    no_sort_file: true
    steps:
      - {type: AUTO LTR, output: {device: F, printer: TEST, file: "SEQ2.TXT", copies: 1}}
contacts:
)";

constexpr int kSequenceContacts = 600;
constexpr int kSequenceKills = 24;
constexpr int kSequenceKillsPerTrial = 8;

class SequenceResumeAfterKill : public ResumeAfterKill {
protected:
    std::string description() const override {
        std::string yaml = kSequenceChain;
        // Most start at the first letter, every third at the second.
        for (int i = 0; i < kSequenceContacts; ++i) {
            const std::string n = std::to_string(5001 + i);
            yaml += "  - {number: \"" + n + "\", last: Lane" + n + ", city: Killtown, owner: \"ANN \", next_letter: [" +
                    (i % 3 == 2 ? "SEQ2" : "SEQ1") + ", \"\"]}\n";
        }
        return yaml;
    }
    const char* head() const override { return "KILLSEQ1"; }
    // The first to a file that had a page before the run, the second to a file of its own.
    std::vector<std::string> outputs() const override { return {"SEQ1.TXT", "SEQ2.TXT"}; }
    void SetUp() override {
        ResumeAfterKill::SetUp();
        write_file(tmp_.file("base/SEQ1.TXT"), "Printed before\n");
    }
};

TEST_F(SequenceResumeAfterKill, EveryContactMovesOnOnceWithOneActivityHoweverOftenTheRunIsKilled) {
    const std::string reference = copy_of_base("reference");
    int took = 0;
    const RunResult whole = timed_chain(reference, &took);
    ASSERT_EQ(whole.exit_code, 0) << whole.describe();
    // Two letters each: the ALS activities of both lists are there.
    ASSERT_GE(records(reference, "P4.DAT").size(), records(tmp_.file("base"), "P4.DAT").size() + 2 * kSequenceContacts);
    EXPECT_FALSE(restart_left(reference));
    // The kills fall anywhere in a whole run's time, selections included.
    expect_killed_runs_end_as(reference, kSequenceKills, kSequenceKillsPerTrial, took);
}

// LETTER over some 2,000 contacts, to a file of its own and then to a
// file it adds to; a last list adds one activity, by which a killed run
// that had ended is told from one that had not begun. Every letter is in
// each file once, with its page ends, page numbers and letter count.
const char* kLetterChain = R"(
printers:
  - {code: TEST, description: "Test file", strings: {0: "<FF>\n", 1: "\n", 2: "<M>\n", 6: "<START>"}}
letters:
  - {code: KLTR, title: "Kill letter", form: PLAIN, margins: [1, 60],
     pages: [{lines: ["Letter [3] to [33] [35]", "Page [2]", "[end]"]}, {lines: ["Page [2] for [35]", "[end]"]}]}
task_lists:
  - name: KILLLTR1
    description: "A letter to each of Killtown, by last name"
    selection: F
    formula: "A"
    conditions: [{line: A, field: 26, test: EQ, text: "Killtown"}]
    sort: [{field: 35}]
    next: KILLLTR2
    steps:
      - {type: LETTER, code: KLTR, output: {device: F, printer: TEST, file: "LTR1.TXT", copies: 1}}
  - name: KILLLTR2
    description: "A letter to everyone, by number, added to a file"
    selection: A
    no_sort_file: true
    next: KILLEND
    steps:
      - {type: LETTER, code: KLTR, output: {device: F, printer: TEST, file: "LTR2.TXT>>", copies: 1}}
  - name: KILLEND
    description: "The chain's end"
    selection: F
    formula: "A"
    conditions: [{line: A, field: 26, test: EQ, text: "Endtown"}]
    steps:
      - type: ACTIVITY
        activity: {date: "19950301", code: VIS, follow_up: ["19950315", CAL], rep: "~~~", note: "Done"}
contacts:
  - {number: "4999", last: Last, city: Endtown, owner: "ANN "}
)";

constexpr int kLetterContacts = 2000;
constexpr int kLetterKills = 24;
constexpr int kLetterKillsPerTrial = 8;

class LetterResumeAfterKill : public ResumeAfterKill {
protected:
    std::string description() const override {
        std::string yaml = kLetterChain;
        for (int i = 0; i < kLetterContacts; ++i) {
            const std::string n = std::to_string(5001 + i);
            yaml += "  - {number: \"" + n + "\", first: K" + n + ", last: Lane" + std::to_string((i * 7919) % 10007) +
                    ", city: Killtown, owner: \"ANN \"}\n";
        }
        return yaml;
    }
    const char* head() const override { return "KILLLTR1"; }
    std::vector<std::string> outputs() const override { return {"LTR1.TXT", "LTR2.TXT"}; }
    void SetUp() override {
        ResumeAfterKill::SetUp();
        write_file(tmp_.file("base/LTR2.TXT"), "Printed before\n");
    }
};

TEST_F(LetterResumeAfterKill, EveryLetterIsInItsFileOnceHoweverOftenTheRunIsKilled) {
    const std::string reference = copy_of_base("reference");
    int took = 0;
    const RunResult whole = timed_chain(reference, &took);
    ASSERT_EQ(whole.exit_code, 0) << whole.describe();
    const std::string first = read_file(reference + "/LTR1.TXT");
    ASSERT_EQ(first.substr(0, 11), "<START><M>\n");
    EXPECT_NE(first.find("Letter " + std::to_string(kLetterContacts) + " to K"), std::string::npos);
    EXPECT_EQ(read_file(reference + "/LTR2.TXT").substr(0, 22), "Printed before\n<START>");
    expect_killed_runs_end_as(reference, kLetterKills, kLetterKillsPerTrial, took);
}

// REMOTE over two thirds of some 2,000 contacts, with their activities
// and notes, to one file: a run killed at any moment and run again writes
// each contact once, no line doubled or cut, and clears each flag once.
const char* kRemoteChain = R"(
generated_office:
  contacts: 2000
  companies: 100
  max_activities: 2
  remote: [Y, Y, N]
exports:
  - code: KREM
    format: ACD
    file: KILLREM.TXT
    describe_fields: true
    activities: true
    comments: true
    fields: [21, 22, 35, 48, 53]
    tags: {description: D, record: R, activity: A, comment: N, end: E}
task_lists:
  - name: KILLREM
    description: "Changed contacts to the other office"
    selection: A
    sort: [{field: 35}]
    steps:
      - {type: REMOTE, code: KREM}
)";

class RemoteResumeAfterKill : public ResumeAfterKill {
protected:
    std::string description() const override { return kRemoteChain; }
    const char* head() const override { return "KILLREM"; }
    bool finished(const std::string& dir, size_t) const override {
        const std::string text = read_file(dir + "/KILLREM.TXT");
        return !restart_left(dir) && text.size() >= 3 && text.compare(text.size() - 3, 3, "E\r\n") == 0;
    }
    std::vector<std::string> outputs() const override { return {"KILLREM.TXT"}; }
};

TEST_F(RemoteResumeAfterKill, EveryContactIsWrittenOnceHoweverOftenTheRunIsKilled) {
    const std::string reference = copy_of_base("reference");
    int took = 0;
    const RunResult whole = timed_chain(reference, &took);
    ASSERT_EQ(whole.exit_code, 0) << whole.describe();
    const std::string text = read_file(reference + "/KILLREM.TXT");
    ASSERT_GT(std::count(text.begin(), text.end(), '\n'), 1000);
    expect_killed_runs_end_as(reference, 12, 6, took);
}

}  // namespace

namespace {

// IMPORT over some 1,500 lines: contacts that exist are updated (their
// budget added to, which a line taken twice would show), the others
// added, each with an activity and a note; every 50th line is refused
// (an open quote) into the reject file.
const char* kImportChain = R"(
generated_office:
  contacts: 600
  companies: 60
  max_activities: 1
imports:
  - code: KIMP
    mode: 4
    file: KILLIMP.TXT
    format: ACD
    take_activities: true
    take_comments: true
    tags: {record: R, activity: A, comment: N, end: E}
    fields:
      - {field: 21, column: 1, match: P, action: Y}
      - {field: Last Name, column: 2, action: Y}
      - {field: Budget, column: 3, action: "+"}
task_lists:
  - name: KILLIMP
    description: "Leads from the other office"
    selection: A
    steps:
      - {type: IMPORT, code: KIMP}
)";

constexpr char kImportReject[] = "DEMO/IMP03060.REJ";

class ImportResumeAfterKill : public ResumeAfterKill {
protected:
    void SetUp() override {
        ResumeAfterKill::SetUp();
        std::string text;
        for (int i = 1; i <= 1500; ++i) {
            const std::string n = std::to_string(i);
            if (i % 50 == 0) text += "R," + n + ",\"Open,5\r\n";
            else text += "R," + n + ",Name" + n + "," + std::to_string(i % 7 + 1) + "\r\n";
            text += "A,03011995,CAL,,,1,ANN,,\r\nN,\"Note " + n + "\"\r\n";
        }
        text += "E\r\n";
        std::ofstream(tmp_.file("base/KILLIMP.TXT"), std::ios::binary) << text;
    }
    std::string description() const override { return kImportChain; }
    const char* head() const override { return "KILLIMP"; }
    bool finished(const std::string& dir, size_t) const override {
        const std::string text = std::filesystem::exists(dir + "/" + kImportReject) ? read_file(dir + "/" + kImportReject) : "";
        return !restart_left(dir) && text.size() >= 3 && text.compare(text.size() - 3, 3, "E\r\n") == 0;
    }
    std::vector<std::string> outputs() const override { return {kImportReject}; }
};

TEST_F(ImportResumeAfterKill, EveryLineIsTakenOnceHoweverOftenTheRunIsKilled) {
    const std::string reference = copy_of_base("reference");
    int took = 0;
    const RunResult whole = timed_chain(reference, &took);
    ASSERT_EQ(whole.exit_code, 0) << whole.describe();
    const std::string text = read_file(reference + "/" + kImportReject);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 30 * 3 + 1);
    expect_killed_runs_end_as(reference, 12, 6, took);
}

// Killed once the import is over but before the restart record moves on:
// run again, it takes no line a second time and makes no second reject file.
TEST_F(ImportResumeAfterKill, ARunKilledAsTheImportEndsTakesNoLineAgain) {
    const std::string reference = copy_of_base("reference");
    ASSERT_EQ(chain(reference).exit_code, 0);
    const std::string dir = copy_of_base("trial");
    const RunResult killed = chain(dir, 0, "step-ended");
    ASSERT_EQ(killed.exit_code, 128 + SIGKILL) << killed.describe();
    ASSERT_TRUE(restart_left(dir));
    const RunResult again = chain(dir);
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    const std::vector<std::string> want = records(reference, "P1.DAT");
    const std::vector<std::string> got = records(dir, "P1.DAT");
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(got[i] == want[i]) << "contact " << want[i].substr(2, 10);
    EXPECT_EQ(read_file(dir + "/" + kImportReject), read_file(reference + "/" + kImportReject));
    EXPECT_FALSE(std::filesystem::exists(dir + "/DEMO/IMP03061.REJ"));
    EXPECT_FALSE(restart_left(dir));
}

// Killed while a group of lines is being committed file by file: before
// the contacts' commit (the activities are in, the contacts are not) and
// just after it; and once the file's last group is in, before the step
// notes the file done. Run again, every line is taken once.
TEST_F(ImportResumeAfterKill, ARunKilledAtAGroupsCommitOrAtTheFilesEndTakesEachLineOnce) {
    const std::string reference = copy_of_base("reference");
    ASSERT_EQ(chain(reference).exit_code, 0);
    int trial = 0;
    for (const char* point : {"import-before-data-commit", "import-after-data-commit", "import-file-read"}) {
        SCOPED_TRACE(point);
        const std::string dir = copy_of_base("trial" + std::to_string(++trial));
        const RunResult killed = chain(dir, 0, point);
        ASSERT_EQ(killed.exit_code, 128 + SIGKILL) << killed.describe();
        const RunResult again = chain(dir);
        ASSERT_EQ(again.exit_code, 0) << again.describe();
        expect_same_contacts_and_activities(reference, dir);
        EXPECT_EQ(read_file(dir + "/" + kImportReject), read_file(reference + "/" + kImportReject));
        EXPECT_FALSE(restart_left(dir));
    }
}


// New contacts whose numbers are drawn, with an activity each: killed
// after the activities' commit and before the contacts', the run again
// gives the lines the numbers they drew, so no activity is left under a
// number no contact has and the contacts are those of a run never killed.
const char* kDrawnImportChain = R"(
imports:
  - code: KIMP
    mode: 4
    file: KILLIMP.TXT
    format: ACD
    take_activities: true
    tags: {record: R, activity: A, end: E}
    fields:
      - {field: 21, column: 1, match: P, action: N}
      - {field: Last Name, column: 2, action: Y}
task_lists:
  - name: KILLIMP
    description: "Leads with new numbers"
    selection: A
    steps:
      - {type: IMPORT, code: KIMP}
)";

class DrawnImportResumeAfterKill : public ResumeAfterKill {
protected:
    void SetUp() override {
        ResumeAfterKill::SetUp();
        std::string text;
        for (int i = 1; i <= 600; ++i)
            text += "R,,New" + std::to_string(i) + "\r\nA,03011995,CAL,,,1,ANN,,\r\n";
        text += "E\r\n";
        std::ofstream(tmp_.file("base/KILLIMP.TXT"), std::ios::binary) << text;
    }
    std::string description() const override { return kDrawnImportChain; }
    const char* head() const override { return "KILLIMP"; }
};

TEST_F(DrawnImportResumeAfterKill, ALostGroupsLinesTakeTheNumbersTheyDrew) {
    const std::string reference = copy_of_base("reference");
    ASSERT_EQ(chain(reference).exit_code, 0);
    const std::string dir = copy_of_base("trial");
    const RunResult killed = chain(dir, 0, "import-before-data-commit");
    ASSERT_EQ(killed.exit_code, 128 + SIGKILL) << killed.describe();
    const RunResult again = chain(dir);
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    expect_same_contacts_and_activities(reference, dir);
}

}  // namespace
