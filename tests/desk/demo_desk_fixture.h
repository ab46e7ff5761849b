// The demo office built into a fresh current directory with the form block
// in place and the run's three directories set to DEMO, for the tests of
// the desk reports.
#pragma once

#include <cstring>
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
    std::vector<unsigned char> block_ = std::vector<unsigned char>(kFormBlockSize);
};
