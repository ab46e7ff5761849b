// The demo office built into a fresh current directory with the form block
// in place and the run's three directories set to DEMO, for the tests of
// the desk reports.
#pragma once

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/settings/run_settings.h"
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
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockSize);
};
