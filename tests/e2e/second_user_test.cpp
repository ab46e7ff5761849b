// A second Linux user of the database's group, end to end: with the files
// group-writable, a list run by one user and then by another of the group
// (under umask 022, then 000) runs for both; the files the programs make in
// the database's directories take the mode and group of its data files,
// and a file the second user may not open is named with the system's
// reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

constexpr gid_t kGroup = 4242;

// The step records what the sort file and its lock file are while it runs.
const char* kList = R"yaml(
task_lists:
  - name: SORTED
    selection: A
    steps:
      - {type: DOS, command: "stat -c '%a %g' DEMO/ANNP8.SRT DEMO/ANNP8.SRT-lock > MODES.$(id -u)"}
)yaml";

class SecondUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "other users need root to be played";
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(sampledb::demo_description() + "\n---\n" + kList, db(), &errors), 0)
            << (errors.empty() ? "" : errors[0]);
        // The group's database: group-writable files, setgid directories.
        ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
        for (const auto& e : std::filesystem::recursive_directory_iterator(db())) {
            ASSERT_EQ(chown(e.path().c_str(), static_cast<uid_t>(-1), kGroup), 0);
            ASSERT_EQ(chmod(e.path().c_str(), e.is_directory() ? 02775 : 0664), 0);
        }
        ASSERT_EQ(chown(db().c_str(), static_cast<uid_t>(-1), kGroup), 0);
        ASSERT_EQ(chmod(db().c_str(), 02775), 0);
    }
    std::string db() const { return tmp_.file("db"); }
    // taskrun as the Linux user `uid` of the group, under the umask.
    RunResult taskrun_as(uid_t uid, mode_t mask, const std::string& list) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mask));
        RunRequest r;
        r.program = "/bin/sh";
        r.args = {"-c", std::string("umask ") + octal + " && exec setpriv --reuid=" + std::to_string(uid) +
                            " --regid=" + std::to_string(kGroup) + " --clear-groups \"$0\" \"$@\"",
                  program_path("taskrun"), "UI ANN", "PW DEMO", "DB DEMO", "OP " + list, "/N"};
        r.directory = db();
        return run_program(r);
    }
    TempDir tmp_{false};
};

TEST_F(SecondUser, EveryUserOfTheGroupRunsTheListAndMakesFilesTheGroupMayUse) {
    struct Run {
        uid_t uid;
        mode_t mask;
    };
    // The first user makes the lock files; the second meets them, under either umask.
    for (const Run& run : {Run{4243, 022}, Run{4244, 022}, Run{4244, 0}, Run{4243, 077}}) {
        SCOPED_TRACE("uid " + std::to_string(run.uid) + " umask " + std::to_string(run.mask) + " (decimal)");
        const RunResult r = taskrun_as(run.uid, run.mask, "SORTED");
        ASSERT_EQ(r.exit_code, 0) << r.describe();
        const std::string modes = read_file(db() + "/MODES." + std::to_string(run.uid));
        EXPECT_EQ(modes, "664 4242\n664 4242\n") << modes;
        std::filesystem::remove(db() + "/MODES." + std::to_string(run.uid));
    }
    for (const char* made : {"DEMO/TASKLIST.RUN", "DEMO/STATIONS.RUN", "DEMO/ANNP8.SRT-lock"}) {
        struct stat st {};
        ASSERT_EQ(stat((db() + "/" + made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0664u) << made;
        EXPECT_EQ(st.st_gid, kGroup) << made;
    }
}

// A lock file that the group may not write (left by an older run): the
// report names the file and the system's reason.
TEST_F(SecondUser, AFileTheUserMayNotOpenIsNamedWithTheReason) {
    write_file(db() + "/DEMO/ANNP8.SRT-lock", std::string(4096, '\0'));
    ASSERT_EQ(chmod((db() + "/DEMO/ANNP8.SRT-lock").c_str(), 0644), 0);
    const RunResult r = taskrun_as(4243, 022, "SORTED");
    EXPECT_EQ(r.exit_code, 74) << r.describe();
    EXPECT_NE(r.err.find("on file: DEMO\\ANNP8.SRT on operation: create P8.SRT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
}

}  // namespace
