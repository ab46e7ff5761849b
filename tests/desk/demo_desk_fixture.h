// The demo office built into a fresh current directory with the form block
// in place and the run's three directories set to DEMO, for the tests of
// the desk reports.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/settings/run_settings.h"
#include "reports/report_records.h"
#include "tests/lib/forms_fixture.h"

class DemoDeskFixture : public ScreenFixture {
protected:
    void SetUp() override {
        build(sampledb::demo_description().c_str());
        RunSettings& rs = run_settings();
        rs.form_block = block_.data();
        for (char* d : {rs.data_dir, rs.activity_dir, rs.definitions_dir}) std::strcpy(d, "DEMO");
        std::memcpy(rs.user_code, "ANN ", 4);
    }
    // A printed file's bytes.
    static std::string file_text(const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A report layout of the demo's definitions replaced by these lines.
    static void store_layout(const char* file, const char* key, const std::string& text) {
        auto layout = std::make_unique<ReportLayout>();
        std::string bytes = text;
        std::replace(bytes.begin(), bytes.end(), '\n', '\0');
        bytes += '\0';
        ASSERT_LT(bytes.size(), sizeof layout->lines);
        std::memcpy(layout->key, key, sizeof layout->key);
        std::memcpy(layout->lines, bytes.data(), bytes.size());
        layout->length = static_cast<uint16_t>(kLayoutTextOffset + bytes.size());
        int handle = 0;
        ASSERT_EQ(open_file(&handle, file, kModeNormal), 0);
        EXPECT_EQ(write_record(handle, key, layout.get()), 0);
        close_file(handle);
    }
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockSize);
};
