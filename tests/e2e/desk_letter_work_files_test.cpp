// The letter work files a desk killed while it viewed, merged or faxed a
// letter leaves behind are removed when the desk of that user starts
// again; another user's files, and a name that is not a plain file, stay.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

TEST(DeskLetterWorkFiles, WhatAKilledDeskLeftGoesAtItsNextStart) {
    TempDir tmp;
    std::vector<std::string> errors;
    ASSERT_EQ(sampledb::build(sampledb::demo_description(), tmp.file("db"), &errors), 0)
        << (errors.empty() ? "" : errors[0]);
    const std::string db = tmp.file("db");
    const std::vector<std::string> ours = {"DEMO/VIEW-LTR.ANN", "MERGEANN.DAT", "MERGEANN.DOC", "MERGEANN.MAC",
                                           "MERGEANN.BAT", "KV3-FLDS.ANN", "KV3-ANN.BAT"};
    for (const std::string& f : ours) write_file(db + "/" + f, "left by a killed desk");
    write_file(db + "/MERGEBOB.DAT", "Bob's");
    write_file(db + "/kept.txt", "a link's target");
    // The fax batch's name holds a link: it is not the desk's to delete.
    ASSERT_EQ(::symlink("kept.txt", (db + "/FAXANN.BAT").c_str()), 0);

    RunRequest r;
    r.program = "compdesk";
    r.args = {"ANN.CMM"};
    r.directory = db;
    r.keys = "";   // the desk's first pause wants a key: the script ends there
    const RunResult result = run_program(r);
    EXPECT_EQ(result.exit_code, 66) << result.describe();
    for (const std::string& f : ours) EXPECT_FALSE(std::filesystem::exists(db + "/" + f)) << f;
    EXPECT_TRUE(std::filesystem::is_symlink(db + "/FAXANN.BAT"));
    EXPECT_EQ(read_file(db + "/kept.txt"), "a link's target");
    EXPECT_TRUE(std::filesystem::exists(db + "/MERGEBOB.DAT"));
}

}  // namespace
