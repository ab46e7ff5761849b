// The include check on small source trees of its own: a header that
// declares what only a higher folder defines is refused, one beside its
// definition (or a lower one) passes, and a cycle between folders fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Runs the layer script as a separate process on throwaway source trees and judges it by exit code
// and printed text. check_tree() writes the files, runs the script and returns both in a Check;
// the tests then compare them. An exit code of -1 means the script did not end normally, so it
// cannot pass for a refusal, which is 1.
struct Check {
    int exit_code = -1;
    std::string out;
};

Check check_tree(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        write_file(dir.file(name), text);
    }
    // Both output streams go to one file inside the tree, so error messages can be checked and
    // appear in a failed test.
    const std::string command =
        "python3 " PELLMARK_SOURCE_DIR "/.ci/check-layers " + dir.path() + " > " + dir.file("out.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir.file("out.txt"))};
}

TEST(CheckLayers, AHeaderDeclaringWhatOnlyAHigherFolderDefinesIsRefused) {
    struct Case {
        const char* what;
        const char* defined_in;
        bool refused;
    };
    const Case cases[] = {
        {"a higher layer", "desk/screens/shown.cpp", true},
        {"the same layer above it", "lib/output/shown.cpp", true},
        {"its own folder", "lib/records/shown.cpp", false},
        {"a lower layer", "platform/dos/shown.cpp", false},
    };
    for (const Case& c : cases) {
        // A new tree per case, so that a definition from an earlier case cannot satisfy the
        // header.
        TempDir dir(false);
        // The header also declares shown as a member of Table and hidden in an unnamed namespace.
        // Neither may be reported, since the passing cases expect exit code 0.
        const Check r = check_tree(dir, {
            {"lib/records/table.h", "#pragma once\nstruct Table {\n    int shown(int row);\n};\n"
                                    "namespace {\nint hidden();\n}\nint shown(int row);\n"},
            // lib/output includes lib/records: it stands above it.
            {"lib/output/user.cpp", "#include \"lib/records/table.h\"\n"},
            {c.defined_in, "int shown(int row) {\n    return row;\n}\n"},
        });
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.exit_code, c.refused ? 1 : 0) << r.out;
        // Position 0 means the refusal opens the output, with no other message before it.
        EXPECT_EQ(r.out.find("lib/records/table.h: declares shown"), c.refused ? 0u : std::string::npos) << r.out;
    }
}

TEST(CheckLayers, ACycleBetweenFoldersFails) {
    TempDir dir(false);
    // No file includes itself in a circle here, as two.h includes nothing. The cycle exists only
    // between the folders, closed by two.cpp.
    const Check r = check_tree(dir, {
        {"tasks/a/one.h", "#pragma once\n#include \"tasks/b/two.h\"\n"},
        {"tasks/b/two.h", "#pragma once\n"},
        {"tasks/b/two.cpp", "#include \"tasks/a/one.h\"\n"},
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("include cycle between folders"), std::string::npos) << r.out;
}

}  // namespace
