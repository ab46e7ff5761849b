// The merge's work-file names, the program split, the batch lines of each
// method with and without a program directory, and the templates filled
// without reading more than they are given, and a full disk.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "letters/merge_work_files.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/path_mapping.h"
#include "tests/support/temp_dir.h"

namespace {

class MergeWorkFiles : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        std::memcpy(run_settings().user_code, "ANN ", 4);
        unsetenv("WPTEST");
    }
    void TearDown() override { unsetenv("WPTEST"); }
    TempDir tmp_{true};
};

TEST_F(MergeWorkFiles, TheBaseNameTurnsTheIdsBlanksIntoX) {
    const struct {
        const char* id;
        const char* base;
    } cases[] = {{"A B ", "MERGEAXB"}, {"AB  ", "MERGEAB"}, {"ANN ", "MERGEANN"}};
    for (const auto& c : cases) {
        std::memcpy(run_settings().user_code, c.id, 4);
        MergeWork work;
        ASSERT_TRUE(name_merge_work(work, true));
        EXPECT_EQ(work.base, c.base);
        EXPECT_EQ(work.macro_named, std::string(c.base) + ".MAC");
        EXPECT_EQ(work.data, dos::current_directory() + "\\" + c.base + ".DAT");
    }
}

TEST_F(MergeWorkFiles, TheProgramPathSplitsAtItsLastBackslash) {
    const WordProcessorProgram p = split_program_path("D:\\WP\\WP.EXE                  ");
    EXPECT_EQ(p.directory, "D:\\WP");
    EXPECT_EQ(p.name, "WP.EXE");
    EXPECT_EQ(split_program_path("WP").directory, "");
    EXPECT_EQ(split_program_path("WP").name, "WP");
}

TEST_F(MergeWorkFiles, EachMethodsBatchLines) {
    MergeWork work;
    ASSERT_TRUE(name_merge_work(work, true));
    const std::string d = work.directory;
    const WordProcessorProgram wp = split_program_path("D:\\WP\\WP.EXE");
    EXPECT_EQ(merge_batch_text(MergeBatch::kDoc, work, wp),
              "@echo off\r\nrun-wp run-wp.mac\r\nD:\r\ncd D:\\WP\r\nWP.EXE " + work.document + "\r\n" + d +
                  "\\FREE-RUN\r\n");
    EXPECT_EQ(merge_batch_text(MergeBatch::kDot, work, wp),
              "@echo off\r\nD:\r\ncd D:\\WP\r\nWP.EXE " + work.document + " /m /x\r\n");
    setenv("WPTEST", "", 1);
    EXPECT_EQ(merge_batch_text(MergeBatch::kCodes, work, split_program_path("WP")),
              "run-wp MERGEANN.MAC\r\nWP\r\n" + d + "\\FREE-RUN\r\n");
}

// The setup files that exist are saved and put back around the word
// processor, only when it has a directory; the fax lines come last.
TEST_F(MergeWorkFiles, AFaxBatchSavesTheSetupThatExists) {
    std::filesystem::create_directory("setup");
    write_file("setup/wpANN}.set", "x");
    MergeWork work;
    ASSERT_TRUE(name_merge_work(work, true));
    const std::string d = work.directory;
    EXPECT_EQ(merge_batch_text(MergeBatch::kFaxCodes, work, split_program_path("D:\\WP\\WP.EXE"), {"fax 1"}),
              "@echo off\r\nrun-wp MERGEANN.MAC\r\nD:\r\ncd D:\\WP\r\ncopy setup\\wpANN}.set setup\\*.__s <" + d +
                  "\\all >NUL\r\nWP.EXE\r\n" + d + "\\FREE-RUN\r\nfax 1\r\n");
    EXPECT_EQ(merge_batch_text(MergeBatch::kFaxCodes, work, split_program_path("WP.EXE")).find("copy"),
              std::string::npos);
}

TEST_F(MergeWorkFiles, ATemplateIsFilledOnlyWithWhatItIsGiven) {
    const struct {
        const char* line;
        const char* filled;
    } cases[] = {
        {"merge %s with %s\r\nsecond line\r\n", "merge L with D"},
        {"%3.3s: %s %s\n", "ANN: L D"},
        {"no line end", "no line en"},
        {"%n%x %d %s %s %s 50%%\n", "%n%x %d L D  50%"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_macro_line(c.line, {"L", "D"}), c.filled) << c.line;
    std::string macro;
    EXPECT_FALSE(fill_macro_template("RUN-WP.MAC", {"L", "D"}, &macro));
}

// A directory with a blank keeps it; batch lines quote such a path.
TEST_F(MergeWorkFiles, APathWithABlankIsOneWordOfTheBatch) {
    std::filesystem::create_directory("my dir");
    std::filesystem::current_path("my dir");
    MergeWork work;
    ASSERT_TRUE(name_merge_work(work, false));
    EXPECT_NE(work.data.find("my dir\\MERGEANN.DAT"), std::string::npos);
    const std::string text = merge_batch_text(MergeBatch::kCodes, work, split_program_path("WP"));
    EXPECT_NE(text.find("run-wp \"" + work.macro + "\"\r\n"), std::string::npos) << text;
    std::filesystem::current_path("..");
}

}  // namespace

// A disk that fills up while a work file is written: told, and the file
// (private while it lived) is gone afterwards.
TEST_F(MergeWorkFiles, AFullDiskIsToldAndTheFileGoes) {
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    WorkFile file;
    ASSERT_TRUE(create_work_file(file, dos::current_directory() + "\\MERGEANN.DAT"));
    EXPECT_EQ(std::filesystem::status("MERGEANN.DAT").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = write_work_bytes(file, std::string(10000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    file.remove();
    EXPECT_FALSE(std::filesystem::exists("MERGEANN.DAT"));
}

// A batch that could not be run by its path is refused before anything is
// written, never cut to another path.
TEST_F(MergeWorkFiles, ADirectoryTooDeepForTheCommandLineIsRefused) {
    const std::string deep(70, 'd');
    std::filesystem::create_directory(deep);
    std::filesystem::current_path(deep);
    MergeWork work;
    EXPECT_FALSE(name_merge_work(work, false));
    std::filesystem::current_path("..");
}
