// The export file's path from its definition: '>' appends (the first one
// only is removed), and a name that leaves its drive's directory or does
// not fit is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "transfer/export_output.h"

namespace {

TEST(ExportFilePath, TheNameOnItsDriveAppendingOrRefused) {
    struct Case {
        char drive;
        const char* name;
        bool ok;
        const char* path;
        bool append;
    } cases[] = {
        {'C', "OUT\\MAINE.ACD", true, "C:OUT\\MAINE.ACD", false},
        {'A', ">MAINE.ACD", true, "A:MAINE.ACD", true},
        {'C', "MAI>NE.ACD", true, "C:MAINE.ACD", true},
        {'C', ">>MAINE.ACD", true, "C:>MAINE.ACD", true},
        {'C', "\\OUT\\MAINE.ACD", true, "C:OUT\\MAINE.ACD", false},
        {'C', "/tmp/MAINE.ACD", true, "C:tmp/MAINE.ACD", false},
        {'C', ">\\MAINE.ACD", true, "C:MAINE.ACD", true},
        {'C', "..\\ETC\\PASSWD", false, "", false},
        {'C', "OUT\\..\\..\\X", false, "", false},
        {'C', "D:\\OTHER.TXT", false, "", false},
        {'C', "", false, "", false},
    };
    for (const Case& c : cases) {
        ExportDefinition d{};
        d.drive = c.drive;
        std::memset(d.file_name, ' ', sizeof d.file_name);
        std::memcpy(d.file_name, c.name, std::strlen(c.name));
        std::string path, why;
        bool append = false;
        EXPECT_EQ(export_file_path(d, &path, &append, &why), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(append, c.append) << c.name;
    }
}

}  // namespace
