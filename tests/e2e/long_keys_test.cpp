// A start key on a key path longer than key 0, end to end: a task list
// whose start key is PM "HARBOR MARINE" on the contacts' company-name path
// selects the contacts of that company and no other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace {

// Harbor Marine Supply and Harbor Master Inn agree in their first ten characters, "Harbor Mar",
// which is the length of a record number. A start key cut to that length would select 9503 as
// well, so the names must keep this overlap and differ only after it.
const char* kFixture = R"(
companies:
  - {number: "951", name: Harbor Marine Supply, city: Portland, state: ME, owner: "ANN "}
  - {number: "952", name: Harbor Master Inn, city: Portland, state: ME, owner: "ANN "}
contacts:
  - {number: "9501", company: "951", first: Hal, last: Hale, city: Portland, state: ME, owner: "ANN "}
  - {number: "9502", company: "951", first: Ida, last: Innes, city: Portland, state: ME, owner: "ANN "}
  - {number: "9503", company: "952", first: Jo, last: Jarvis, city: Portland, state: ME, owner: "ANN "}
task_lists:
  - name: HARBOR
    selection: A
    start: {test: 0, key: 2, value: "HARBOR MARINE"}
    steps:
      - type: UPDATE
        update:
          - {field: Last Name, set: "Marked"}
)";

TEST(LongKeys, AStartKeyOnTheCompanyNamePathSelectsByTheWholeName) {
    TempDir tmp(true);
    std::vector<std::string> errors;
    const std::string yaml = sampledb::demo_description() + "\n---\n" + kFixture;
    ASSERT_EQ(sampledb::build(yaml, tmp.file("db"), &errors), 0) << (errors.empty() ? "" : errors[0]);
    RunRequest r;
    r.program = "taskrun";
    r.args = {"UI ANN", "PW DEMO", "DB DEMO", "OP HARBOR"};
    r.directory = tmp.file("db");
    const RunResult run = run_program(r);
    ASSERT_EQ(run.exit_code, 0) << run.describe();

    // taskrun ran as a process of its own, so this process sets up its own settings and file table
    // before it opens the contacts.
    reset_run_settings();
    init_file_table();
    int h = 0;
    ASSERT_EQ(open_file(&h, "db\\DEMO\\P1.DAT", kModeReadOnly), 0);
    auto last_name = [&](const char* number) {
        // Record numbers are right-aligned in ten characters: "9501" becomes six spaces and the
        // digits, with the eleventh byte for the terminator.
        char id[11];
        std::snprintf(id, sizeof id, "%10s", number);
        ContactRecord c{};
        // A failed read doesn't stop the test; the zeroed record then fails the name comparison
        // too.
        EXPECT_EQ(read_contact(h, id, c), 0) << number;
        // Six bytes are enough, since "Marked" and "Jarvis" are both six letters long.
        return std::string(c.last_name, 6);
    };
    EXPECT_EQ(last_name("9501"), "Marked");
    EXPECT_EQ(last_name("9502"), "Marked");
    EXPECT_EQ(last_name("9503"), "Jarvis");
    close_all_files();
}

}  // namespace
