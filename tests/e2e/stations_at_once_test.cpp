// Eight programs starting at the same moment on one database, many times:
// lock files made, journals opened and checkpointed by whoever comes
// first, and no open ever fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

constexpr int kPrograms = 8;
constexpr int kRounds = 12;

// Eight users, each with a list that opens the usual files, makes its own
// sort file (registered in the one registry of the definitions directory)
// and runs a DOS step.
std::string fixture() {
    std::string yaml = sampledb::demo_description() + "\n---\nusers:\n";
    for (int i = 1; i <= kPrograms; ++i) yaml += "  - {id: U" + std::to_string(i) + ", name: U, password: P}\n";
    yaml += "task_lists:\n";
    for (int i = 1; i <= kPrograms; ++i)
        yaml += "  - {name: AT" + std::to_string(i) + ", selection: A, steps: [{type: DOS, command: \"echo " +
                std::to_string(i) + " > AT" + std::to_string(i) + ".TXT\"}]}\n";
    return yaml;
}

// What the programs leave beside the files: gone, so the next round makes
// them all again at the same moment.
void forget_lock_and_journal_files(const std::string& dir) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        for (const char* end : {"-lock", "-wal", "-shm"})
            if (name.size() > std::strlen(end) && name.compare(name.size() - std::strlen(end), std::string::npos, end) == 0)
                std::filesystem::remove(e.path());
    }
}

TEST(StationsAtOnce, EightProgramsStartingTogetherAllOpenTheirFiles) {
    TempDir tmp(false);
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(fixture(), tmp.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    for (int round = 0; round < kRounds; ++round) {
        forget_lock_and_journal_files(tmp.file("db"));
        std::vector<RunResult> results(kPrograms);
        std::vector<std::thread> runs;
        for (int i = 0; i < kPrograms; ++i)
            runs.emplace_back([&, i] {
                RunRequest r;
                r.program = "taskrun";
                r.args = {"UI U" + std::to_string(i + 1), "PW P", "DB DEMO", "OP AT" + std::to_string(i + 1), "/N"};
                r.directory = tmp.file("db");
                results[static_cast<size_t>(i)] = run_program(r);
            });
        for (std::thread& t : runs) t.join();
        for (const RunResult& r : results) {
            EXPECT_EQ(r.exit_code, 0) << "round " << round << ": " << r.describe();
            EXPECT_EQ(r.err.find("File Error"), std::string::npos) << "round " << round << ": " << r.err;
        }
        if (HasFailure()) break;
    }
}

}  // namespace
