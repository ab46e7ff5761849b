// The DOS-command layer's path helpers: directory levels made, the file
// part of a path, and a letter's document path.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/dos/path_building.h"
#include "lib/settings/run_settings.h"
#include "tests/platform/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

class DosPaths : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_settings();
        fs::create_directories("c");
        fs::create_directories("d");
    }
    TempDir dir_;
    ScopedEnv c_{"PELLMARK_DRIVE_C", dir_.file("c").c_str()};
    ScopedEnv d_{"PELLMARK_DRIVE_D", dir_.file("d").c_str()};
};

TEST_F(DosPaths, MakeDirectoryPathMakesEachLevel) {
    make_directory_path("D:\\A\\B");
    EXPECT_TRUE(fs::is_directory("d/A/B"));
    make_directory_path("D:\\a\\b\\C\\");   // existing levels are found whatever their case
    EXPECT_TRUE(fs::is_directory("d/A/B/C"));
    const std::string deep = "D:\\" + std::string(30, 'L') + "\\" + std::string(30, 'M');
    make_directory_path(deep.c_str());      // longer than the old 45-character buffer
    EXPECT_TRUE(fs::is_directory("d/" + std::string(30, 'L') + "/" + std::string(30, 'M')));
}

TEST_F(DosPaths, MakeDirectoryPathStopsAtAFileInTheWay) {
    write_file("d/F", "a file");
    make_directory_path("D:\\F\\G\\H");
    EXPECT_TRUE(fs::is_regular_file("d/F"));
    EXPECT_FALSE(fs::exists("d/F/G"));
}

TEST_F(DosPaths, PathFilePartIsTheTextAfterTheLastBackslash) {
    EXPECT_STREQ(path_file_part("C:\\PM\\DEFS"), "DEFS");
    EXPECT_STREQ(path_file_part("C:\\PM\\"), "");
    EXPECT_STREQ(path_file_part("NAME"), "NAME");
}

TEST_F(DosPaths, TheLetterDocumentPathAndItsDirectory) {
    RunSettings& rs = run_settings();
    std::snprintf(rs.definitions_dir, sizeof rs.definitions_dir, "C:\\PM\\DEFS");
    char path[kLetterFilePathSize];
    struct Case {
        const char* documents;
        const char* extension;
        const char* code;
        const char* expected;
    } cases[] = {
        {"C:\\DOCS\\", ".DOC", "AB 1  ", "C:\\DOCS\\DEFS\\AB-1.DOC"},
        {"C:\\DOCS", ".DOC", "AB 1  ", "C:\\DOCS\\DEFS\\AB-1.DOC"},
        {"C:\\MY DOCS\\", "", "XYZ123", "C:\\MY-DOCS\\DEFS\\XYZ123"},
        // A code holding a path of its own stays one name in the directory.
        {"C:\\DOCS\\", ".DOC", "..\\X/A", "C:\\DOCS\\DEFS\\---X-A.DOC"},
        {"C:\\DOCS\\", ".DOC", "A.B:C ", "C:\\DOCS\\DEFS\\A-B-C.DOC"},
    };
    for (const Case& c : cases) {
        std::snprintf(rs.documents_dir, sizeof rs.documents_dir, "%s", c.documents);
        std::snprintf(rs.document_extension, sizeof rs.document_extension, "%s", c.extension);
        EXPECT_STREQ(build_letter_file_path(c.code, path), c.expected) << c.documents;
    }
    EXPECT_TRUE(fs::is_directory("c/DOCS/DEFS"));
    EXPECT_TRUE(fs::is_directory("c/MY DOCS/DEFS"));   // made before the blanks turn into '-'
}

}  // namespace
