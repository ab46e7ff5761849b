// The desk's start-key range for the steps' walk over the company file:
// keys upper-cased, every test ending the walk at the first key that fails
// it, NE passing nothing; taskrun's walk beside it for contrast.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "tasks/selection/start_key.h"
#include "tasks/task_list_runner.h"
#include "tests/lib/forms_fixture.h"

namespace {

const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test", data_dir: ""}
database_settings:
  - database: T
    company_file: Y
    company_keys: [{name: Company Number, field: 21}, {name: Company Name, field: 22}]
companies:
  - {number: "1", name: "Anderson Co"}
  - {number: "2", name: "Benson Co"}
  - {number: "3", name: "Carter Co"}
  - {number: "4", name: "Johnson Co"}
  - {number: "5", name: "Mason Co"}
)yaml";

class DeskRange : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        std::strcpy(run_settings().database_name, "T         ");
        load_key_setup(kCompanyKeySetupKind);
        ASSERT_TRUE(keyboard_use_script(""));
    }
    // The names the walk delivers from the start key.
    std::vector<std::string> walk(uint8_t test, const char* value, bool desk) {
        int h = 0;
        EXPECT_EQ(open_file(&h, "P2.DAT", kModeReadOnly), 0);
        StartKey key{};
        key.start_test = test;
        key.key_number = '1';
        std::strncpy(key.start_value, value, sizeof key.start_value - 1);
        const int16_t st = start_at_start_key(h, key);
        EXPECT_TRUE(st == 0 || st == 4) << st;   // either starts the walk
        StepWalk form;
        form.owner_offset = kCompanyOwnerOffset;
        form.range = desk ? StartRange::kDesk : StartRange::kTaskrun;
        std::vector<std::string> names;
        CompanyRecord c{};
        while (next_step_record(h, h, &c, key, form)) {
            std::string name(reinterpret_cast<const char*>(&c) + offsetof(CompanyRecord, address_block), 30);
            names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        close_file(h);
        return names;
    }
};

TEST_F(DeskRange, EveryTestEndsTheWalkAtTheFirstKeyThatFailsIt) {
    using Names = std::vector<std::string>;
    struct Case {
        uint8_t test;
        const char* value;
        Names desk;
        Names taskrun;
    };
    const Case cases[] = {
        // SF from the start: the desk stops at Carter; taskrun passes it over
        // (and compares as stored, so "son" in Anderson is no "SON").
        {kStartSF, "SON", {"Anderson Co", "Benson Co"}, {}},
        {kStartNF, "SON", {}, {"Anderson Co", "Benson Co", "Carter Co", "Johnson Co", "Mason Co"}},
        {kStartNE, "B", {}, {"Anderson Co", "Carter Co", "Johnson Co", "Mason Co"}},
        {kStartPM, "BENSON", {"Benson Co"}, {}},
        {kStartLT, "C", {"Anderson Co", "Benson Co"}, {"Anderson Co", "Benson Co"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walk(c.test, c.value, true), c.desk) << int(c.test) << " " << c.value;
        EXPECT_EQ(walk(c.test, c.value, false), c.taskrun) << int(c.test) << " " << c.value;
    }
}

}  // namespace
