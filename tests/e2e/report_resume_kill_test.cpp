// Reports printed into files, killed with SIGKILL at random moments and
// started again until they end: each file must equal, byte for byte, the
// file of a run that was never killed. A contact chain prints the demo's
// STATES report (page numbers, state groups with subtotals, a calculated
// field, totals) and its LABELS three across in two copies; a company
// chain prints the companies and the CONTACTS listing with activities.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/demo_office.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

const char* kChains = R"(
generated_office:
  contacts: 2500
  companies: 400
  max_activities: 2
task_lists:
  - name: KILLRPT
    description: "States and labels"
    selection: A
    sort: [{field: 27}, {field: 35}]
    steps:
      - {type: REPORT, code: STATES, output: {device: F, printer: TEXT, file: KSTATES.TXT}}
      - {type: REPORT, code: LABELS, output: {device: F, printer: TEXT, file: KLABELS.TXT, copies: 2}}
  - name: KILLONE
    description: "States alone"
    selection: A
    sort: [{field: 27}, {field: 35}]
    steps:
      - {type: REPORT, code: STATES, output: {device: F, printer: TEXT, file: KONE.TXT}}
  - name: KILLCO
    company: true
    description: "Companies and their contacts"
    selection: A
    steps:
      - {type: REPORT, code: COMPS, output: {device: F, printer: TEXT, file: KCOMPS.TXT}}
      - {type: CONTACTS, output: {device: F, printer: TEXT, file: KCONT.TXT,
         listing: {from: "19930101", to: "19941231"}}}
)";

constexpr char kToday[] = "1995-03-06 12:00:00";
constexpr int kKillsWanted = 20;
constexpr int kKillsPerTrial = 6;

class ReportResumeAfterKill : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_demo_office(tmp_.file("base"), {kChains})); }
    std::string copy_of_base(const std::string& name) {
        const std::string dir = tmp_.file(name);
        std::filesystem::remove_all(dir);
        std::filesystem::copy(tmp_.file("base"), dir, std::filesystem::copy_options::recursive);
        return dir;
    }
    struct Chain {
        const char* list;
        bool company;
    };
    static RunRequest request(const std::string& dir, const Chain& list, int kill_after_ms = 0) {
        RunRequest r;
        r.program = "taskrun";
        r.args = ann_runs(list.list);
        if (list.company) r.args.push_back("/C");
        r.directory = dir;
        r.faketime = kToday;
        r.kill_after_ms = kill_after_ms;
        return r;
    }
    static RunResult chain(const std::string& dir, const Chain& list, int kill_after_ms = 0) {
        return run_program(request(dir, list, kill_after_ms));
    }
    // The output file by name, wherever the run put it under dir.
    static std::string output(const std::string& dir, const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().filename() == name) return read_file(entry.path().string());
        return "";
    }
    // Trials on fresh copies, each killed up to kKillsPerTrial times and
    // then run to its end, until kKillsWanted kills were made; every file
    // equals the uninterrupted run's. Every other kill falls at a random
    // moment of a whole run's time (the selection, mostly), the others
    // once the files hold a random share of what they will hold, at rising
    // shares in a trial: they fall anywhere in the printing.
    void expect_killed_runs_print_as_whole(const Chain& list, const std::vector<std::string>& files) {
        const std::string reference = copy_of_base("reference");
        const auto started = std::chrono::steady_clock::now();
        const RunResult whole = chain(reference, list);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(whole.exit_code, 0) << whole.describe();
        std::vector<std::string> expected, where;
        size_t total = 0;
        for (const std::string& f : files) {
            expected.push_back(output(reference, f));
            ASSERT_GT(expected.back().size(), 10000u) << f;
            total += expected.back().size();
            where.push_back(path_of(reference, f).substr(reference.size()));
        }
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> moment(10, std::max(100, static_cast<int>(took)));
        std::uniform_int_distribution<size_t> share(1, total - 1);
        int kills = 0;
        for (int trial = 0; kills < kKillsWanted && trial < 2 * kKillsWanted; ++trial) {
            const std::string dir = copy_of_base("trial");
            std::vector<size_t> shares;
            for (int k = 0; k < kKillsPerTrial / 2; ++k) shares.push_back(share(random));
            std::sort(shares.begin(), shares.end());
            std::string moments;
            RunResult last;
            for (int k = 0; k < kKillsPerTrial; ++k) {
                RunRequest r = request(dir, list);
                if (k % 2 == 0) {
                    r.kill_after_ms = moment(random);
                    moments += " " + std::to_string(r.kill_after_ms) + " ms";
                } else {
                    const size_t at = shares[static_cast<size_t>(k / 2)];
                    r.kill_when = [&dir, &where, at] {
                        size_t held = 0;
                        std::error_code e;
                        for (const std::string& w : where) {
                            const auto n = std::filesystem::file_size(dir + w, e);
                            held += e ? 0 : static_cast<size_t>(n);
                        }
                        return held >= at;
                    };
                    moments += " " + std::to_string(at) + " bytes";
                }
                last = run_program(r);
                if (!last.timed_out) break;
                ++kills;
            }
            if (last.timed_out) last = chain(dir, list);
            ASSERT_EQ(last.exit_code, 0) << "seed " << seed << ", killed at" << moments << "\n" << last.describe();
            for (size_t i = 0; i < files.size(); ++i) {
                const std::string got = output(dir, files[i]);
                if (got == expected[i]) continue;
                size_t at = 0;
                while (at < got.size() && at < expected[i].size() && got[at] == expected[i][at]) ++at;
                FAIL() << files[i] << " differs from byte " << at << " (" << got.size() << " bytes, "
                       << expected[i].size() << " expected), seed " << seed << ", killed at" << moments
                       << "\ngot:      " << got.substr(at > 80 ? at - 80 : 0, 240)
                       << "\nexpected: " << expected[i].substr(at > 80 ? at - 80 : 0, 240);
            }
        }
        EXPECT_GE(kills, kKillsWanted);
    }
    // Runs the list and kills it once it has kept its state; false when it
    // ran to its end first, every time. The second slot is written only
    // after the restart record named the first.
    static bool killed_after_progress(const std::string& dir, const Chain& list) {
        for (int tries = 0; tries < 5; ++tries) {
            RunRequest r = request(dir, list);
            r.kill_when = [&dir] { return slots(dir).size() == 2; };
            if (run_program(r).timed_out) return true;
        }
        return false;
    }
    static std::vector<std::string> slots(const std::string& dir) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".RS1" || ext == ".RS2") found.push_back(entry.path().string());
        }
        return found;
    }
    static std::string path_of(const std::string& dir, const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().filename() == name) return entry.path().string();
        return "";
    }
    TempDir tmp_{true};
};

TEST_F(ReportResumeAfterKill, ContactReportsPrintAsAWholeRunHoweverOftenKilled) {
    expect_killed_runs_print_as_whole({"KILLRPT", false}, {"KSTATES.TXT", "KLABELS.TXT"});
}

TEST_F(ReportResumeAfterKill, CompanyReportAndContactsListingPrintAsAWholeRunHoweverOftenKilled) {
    expect_killed_runs_print_as_whole({"KILLCO", true}, {"KCOMPS.TXT", "KCONT.TXT"});
}

// A file shorter than the length kept with the progress cannot be gone on
// with: the resumed run says so, fails and leaves the file as it is.
TEST_F(ReportResumeAfterKill, AFileShorterThanKeptIsRefusedAndLeftAlone) {
    const std::string dir = copy_of_base("short");
    ASSERT_TRUE(killed_after_progress(dir, {"KILLONE", false}));
    const std::string file = path_of(dir, "KONE.TXT");
    ASSERT_FALSE(file.empty());
    write_file(file, "cut");
    const RunResult r = chain(dir, {"KILLONE", false});
    EXPECT_NE(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("is shorter than the run before left it"), std::string::npos) << r.describe();
    EXPECT_EQ(read_file(file), "cut");
}

// Damaged slots: the resumed run says that its place was not kept and adds
// to its file, so nothing printed before the kill is lost.
TEST_F(ReportResumeAfterKill, DamagedStateAddsToTheFileWithAMessage) {
    const std::string reference = copy_of_base("reference");
    ASSERT_EQ(chain(reference, {"KILLONE", false}).exit_code, 0);
    const std::string whole = output(reference, "KONE.TXT");
    const std::string dir = copy_of_base("damaged");
    ASSERT_TRUE(killed_after_progress(dir, {"KILLONE", false}));
    const std::string before = output(dir, "KONE.TXT");
    for (const std::string& slot : slots(dir)) {
        std::string bytes = read_file(slot);
        bytes[bytes.size() / 2] ^= 0x55;
        write_file(slot, bytes);
    }
    const RunResult r = chain(dir, {"KILLONE", false});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_NE(r.err.find("The place where the report stopped was not kept"), std::string::npos) << r.describe();
    const std::string after = output(dir, "KONE.TXT");
    EXPECT_EQ(after.substr(0, before.size()), before);
    const std::string last_contact = whole.substr(whole.rfind("\r\n", whole.find("All contacts") - 30) + 2, 40);
    EXPECT_NE(after.find(last_contact, before.size()), std::string::npos) << last_contact;
}

}  // namespace
