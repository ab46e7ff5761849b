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

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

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
    void SetUp() override {
        std::vector<std::string> errors;
        const std::string yaml = sampledb::demo_description() + "\n---\n" + kChains;
        ASSERT_EQ(sampledb::build(yaml, tmp_.file("base"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    }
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
    static RunResult chain(const std::string& dir, const Chain& list, int kill_after_ms = 0) {
        RunRequest r;
        r.program = "taskrun";
        r.args = {"UI ANN", "PW DEMO", "DB DEMO", std::string("OP ") + list.list};
        if (list.company) r.args.push_back("/C");
        r.directory = dir;
        r.faketime = kToday;
        r.kill_after_ms = kill_after_ms;
        return run_program(r);
    }
    // The output file by name, wherever the run put it under dir.
    static std::string output(const std::string& dir, const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().filename() == name) return read_file(entry.path().string());
        return "";
    }
    // Trials on fresh copies, each killed up to kKillsPerTrial times within
    // the time of a whole run and then run to its end, until kKillsWanted
    // kills were made; every file equals the uninterrupted run's.
    void expect_killed_runs_print_as_whole(const Chain& list, const std::vector<std::string>& files) {
        const std::string reference = copy_of_base("reference");
        const auto started = std::chrono::steady_clock::now();
        const RunResult whole = chain(reference, list);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(whole.exit_code, 0) << whole.describe();
        std::vector<std::string> expected;
        for (const std::string& f : files) {
            expected.push_back(output(reference, f));
            ASSERT_GT(expected.back().size(), 10000u) << f;
        }
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> moment(10, std::max(100, static_cast<int>(took)));
        int kills = 0;
        for (int trial = 0; kills < kKillsWanted && trial < 2 * kKillsWanted; ++trial) {
            const std::string dir = copy_of_base("trial");
            std::string moments;
            RunResult last;
            for (int k = 0; k < kKillsPerTrial; ++k) {
                const int ms = moment(random);
                last = chain(dir, list, ms);
                if (!last.timed_out) break;
                ++kills;
                moments += " " + std::to_string(ms);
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
    TempDir tmp_{true};
};

TEST_F(ReportResumeAfterKill, ContactReportsPrintAsAWholeRunHoweverOftenKilled) {
    expect_killed_runs_print_as_whole({"KILLRPT", false}, {"KSTATES.TXT", "KLABELS.TXT"});
}

TEST_F(ReportResumeAfterKill, CompanyReportAndContactsListingPrintAsAWholeRunHoweverOftenKilled) {
    expect_killed_runs_print_as_whole({"KILLCO", true}, {"KCOMPS.TXT", "KCONT.TXT"});
}

}  // namespace
