// A run killed at any moment and started again applies every record change
// exactly once: a chain of an ACTIVITY list and an UPDATE list (an add, on
// the very field the selection sorts by) over some 3,000 contacts is killed
// with SIGKILL at random moments and started again from the chain's head,
// and the contacts and activities it leaves are compared, record by record,
// with those of a run that was never killed. The same chain shows that a
// contact whose summary cannot be written keeps its activities as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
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
    close_all_files();
    reset_run_settings();
    init_file_table();
    int h = 0;
    std::vector<std::string> out;
    if (open_file(&h, (dir + "/DEMO/" + file).c_str(), kModeReadOnly) != 0) return out;
    start_read(h, 0, "");
    std::vector<unsigned char> buffer(8192);
    while (read_forward(h, 0, buffer.data(), static_cast<uint16_t>(buffer.size())) == 0) {
        uint16_t length = 0;
        std::memcpy(&length, buffer.data(), sizeof length);
        out.emplace_back(reinterpret_cast<const char*>(buffer.data()), length);
    }
    close_all_files();
    return out;
}

bool restart_left(const std::string& dir) {
    for (const std::string& r : records(dir, "P7.DAT"))
        if (r.size() > 14 && r.substr(12, 2) == "RS") return true;
    return false;
}

class ResumeAfterKill : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kChain;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("base"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
    std::string copy_of_base(const std::string& name) {
        const std::string dir = tmp_.file(name);
        std::filesystem::remove_all(dir);
        std::filesystem::copy(tmp_.file("base"), dir, std::filesystem::copy_options::recursive);
        return dir;
    }
    static RunResult chain(const std::string& dir, int kill_after_ms = 0) {
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP KILLACT"};
        r.directory = dir;
        r.faketime = kToday;
        r.kill_after_ms = kill_after_ms;
        return run_program(r);
    }
    TempDir tmp_{true};
};

TEST_F(ResumeAfterKill, EveryChangeIsMadeOnceHoweverOftenTheRunIsKilled) {
    const std::string reference = copy_of_base("reference");
    const RunResult whole = chain(reference);
    ASSERT_EQ(whole.exit_code, 0) << whole.describe();
    const std::vector<std::string> contacts = records(reference, "P1.DAT");
    const std::vector<std::string> activities = records(reference, "P4.DAT");
    ASSERT_GT(activities.size(), records(tmp_.file("base"), "P4.DAT").size() + 2900);
    EXPECT_FALSE(restart_left(reference));

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(10, kLongestKillMs);
    int kills = 0;
    const size_t before = records(tmp_.file("base"), "P4.DAT").size();
    for (int trial = 0; kills < kKillsWanted && trial < 2 * kKillsWanted; ++trial) {
        const std::string dir = copy_of_base("trial");
        std::string moments;
        RunResult last;
        for (int k = 0; k < kKillsPerTrial; ++k) {
            const int ms = moment(random);
            last = chain(dir, ms);
            if (!last.timed_out) break;   // it ran to its end first
            ++kills;
            moments += " " + std::to_string(ms);
            // Killed after its last restart record went: the chain was done.
            if (!restart_left(dir) && records(dir, "P4.DAT").size() > before) {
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
            ASSERT_EQ(got_activities[i], activities[i]) << "activity " << activities[i].substr(2, 19) << ", seed "
                                                        << seed << ", killed at" << moments;
        // A run that ended leaves no restart record behind.
        EXPECT_FALSE(restart_left(dir));
    }
    EXPECT_GE(kills, kKillsWanted);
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

}  // namespace
