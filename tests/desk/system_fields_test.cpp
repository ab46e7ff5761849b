// The system fields of the alternate key bars: a contact's activities
// following it to another company.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desk/altbar/activity_move.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "tests/lib/forms_fixture.h"

namespace {

// Moves one contact's activities to another company and reads the whole activity file back to see
// which records changed. Contact 1 has three activities, two of them on the same date, so the move
// has to go past the first match. Contact 2 sits in the same old company and must keep its
// activity there, which shows that the move goes by contact and not by company.
const char* kFixture = R"yaml(
databases:
  - {name: T, title: "Test Office", data_dir: ""}
companies:
  - {number: "10", name: "Old Company"}
  - {number: "20", name: "New Company"}
contacts:
  - number: "1"
    company: "10"
    last: Able
    activities:
      - {date: "19940301", code: CAL}
      - {date: "19940301", code: MTG}
      - {date: "19940402", code: LTR}
  - number: "2"
    company: "10"
    last: Baker
    activities:
      - {date: "19940301", code: CAL}
messages:
  0: "Press a key:"
)yaml";

class SystemFields : public ScreenFixture {
protected:
    void SetUp() override {
        build(kFixture);
        ASSERT_EQ(open_file(&activities_, "P4.DAT", kModeNormal), 0);
    }
    // The company number of each activity, in key order, by contact.
    std::vector<std::string> companies_of_activities() {
        std::vector<std::string> out;
        ActivityRecord a{};
        // Starting again from the empty key lets the list be taken repeatedly within one test.
        // Each entry joins two ten-character numbers, as in "         1:        20".
        start_read(activities_, 0, "");
        while (read_forward(activities_, 0, &a, sizeof a) == 0)
            out.push_back(std::string(a.record_number, 10) + ":" + std::string(a.company_number, 10));
        return out;
    }
    int activities_ = 0;
};

TEST_F(SystemFields, EveryActivityOfTheContactMovesToTheNewCompany) {
    // Both numbers are passed right-aligned in ten characters, the form the records hold.
    ASSERT_EQ(move_activities_to_company(activities_, "         1", "        20"), 0);
    const std::vector<std::string> expected = {
        "         1:        20", "         1:        20", "         1:        20", "         2:        10"};
    EXPECT_EQ(companies_of_activities(), expected);
    // A contact without activities: nothing to move.
    EXPECT_EQ(move_activities_to_company(activities_, "         9", "        20"), 0);
    EXPECT_EQ(companies_of_activities(), expected);
}

}  // namespace
