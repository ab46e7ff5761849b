// The record-changing steps called directly on a small fixture database
// and their effect read back with the file layer: the follow-up refresh
// under every rule, the ACTIVITY template and sequences, UPDATE's refusal
// and rights, and DELETE's sort entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "lib/messages/message_numbers.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "tasks/steps/activity_step.h"
#include "tasks/steps/delete_steps.h"
#include "tasks/steps/follow_up_refresh.h"
#include "tasks/steps/step_walk.h"
#include "tasks/steps/update_step.h"
#include "tests/tasks/selection_fixture.h"

namespace {

// Contact fields 57 Budget, 58 Since, 59 Region.
const char* kStepOffice = R"(
databases: [{name: DEMO, data_dir: DEMO}]
dictionaries:
  - contact:
      fields:
        - {name: Budget, type: N}
        - {name: Since, type: D}
        - {name: Region, type: A, length: 3}
        - {name: Visits, type: S}
        - {name: Priority, type: i}
    company:
      fields:
        - {name: Industry, type: A, length: 3}
companies:
  - {number: "1", name: Casco Marine, owner: "JDS "}
contacts:
  - number: "1"
    last: Adams
    owner: "JDS "
    company: "1"
    fields: {Budget: "2000", Since: "19950106", Region: NE, Visits: "10", Priority: "9"}
    activities:
      - {date: "19940301", code: CAL, rep: JDS, follow_up: ["19940309", CAL]}
      - {date: "19940302", code: CAL, rep: JDS, follow_up: ["19940311", QUO]}
      - {date: "19940303", code: MTG, rep: JDS, follow_up: ["19940317", VIS]}
      - {date: "19940304", code: LTS, rep: JDS, follow_up: ["19940305", PAY], completed: ["19940306", JDS]}
  - number: "2"
    last: Baker
    owner: "MKL "
    fields: {Budget: "10", Region: NE, Visits: "32767", Priority: "9"}
    activities:
      - {date: "19940401", code: CAL, rep: MKL}
      - {date: "19940401", code: QUO, rep: MKL}
task_lists:
  - name: ACT
    selection: A
    no_sort_file: true
    steps:
      - type: ACTIVITY
        activity: {date: "19940401", code: VIS, follow_up: ["19940420", CAL], note: "Visit   ", layout: 118}
  - name: UPD
    selection: A
    no_sort_file: true
    steps:
      - type: UPDATE
        update: [{field: Budget, add: "1"}]
  - name: INTUPD
    selection: A
    no_sort_file: true
    steps:
      - type: UPDATE
        update: [{field: Budget, add: "1"}, {field: Visits, add: "1"}, {field: Priority, subtract: "3"}]
  - name: BADUPD
    selection: A
    no_sort_file: true
    steps:
      - type: UPDATE
        update: [{field: Budget, add: "1"}, {field: Region, add: "1"}]
)";

constexpr size_t kBudgetAt = kContactFixedLength;   // the first user field
constexpr size_t kVisitsAt = kBudgetAt + 8 + 8 + 3;  // after Budget, Since and Region
constexpr size_t kPriorityAt = kVisitsAt + 2;

// The selection tests' office fixture, built from this test's own description.
class StepRecords : public selection_test::Office {
protected:
    void SetUp() override { build(kStepOffice); }

    static TaskListHeader header(const char* name) { return Office::header(name, 'A'); }
    static TaskRestart restart(const TaskListHeader& h) {
        TaskRestart r{};
        r.length = sizeof r;
        std::memcpy(r.name, h.name, 10);
        return r;
    }
    // A handler called for step 1 of the list, as the dispatcher calls it.
    StepOutcome run(StepHandler handler, const char* list, const char* sort_path = "", bool company = false) {
        TaskListHeader h = header(list);
        TaskRestart r = restart(h);
        TaskRunContext ctx;
        ctx.task_handle = tasks_;
        ctx.sort_path = sort_path;
        ctx.restart = &r;
        ctx.header = &h;
        ctx.contacts = &contacts_;
        ctx.companies = &companies_;
        ctx.side = company ? ListSide::kCompanies : ListSide::kContacts;
        StepCall call;
        call.context = &ctx;
        call.side = ctx.side;
        return handler(call);
    }
    int handle(const char* name) {
        int h = 0;
        const int16_t st = open_file(&h, (std::string("DEMO\\") + name).c_str(), kModeNormal);
        EXPECT_TRUE(st == 0 || st == kAlreadyOpen) << name << ": " << st;
        return h;
    }
    ContactRecord contact(const char* number) {
        ContactRecord c{};
        EXPECT_EQ(read_contact(handle("P1.DAT"), std::string(9, ' ') + number, c), 0) << number;
        return c;
    }
    static double budget(const ContactRecord& c) {
        double v;
        std::memcpy(&v, reinterpret_cast<const char*>(&c) + kBudgetAt, sizeof v);
        return v;
    }
    std::vector<std::string> activities(const char* number) {
        const int h = handle("P4.DAT");
        const std::string key = std::string(9, ' ') + number;
        start_read(h, 0, key.c_str());
        std::vector<std::string> out;
        ActivityRecord a{};
        while (read_forward(h, 0, &a, sizeof a) == 0 && std::memcmp(a.record_number, key.data(), 10) == 0)
            out.push_back(std::string(a.activity_date, 8) + " " + std::string(a.activity_code, 3) + " " +
                          std::to_string(a.sequence) + " " + std::string(a.account_rep, 3));
        return out;
    }

};

// Today is 10 March: contact 1's open follow-ups fall yesterday, tomorrow
// and next week; its last activity (4 March) is completed.
TEST_F(StepRecords, TheRefreshFindsTheNextFollowUpByEachRule) {
    struct Case {
        int rule;
        std::string expected;   // "XXXXXXXXXXX": the contact was not written
    };
    const std::string zeros(11, '\0');
    const Case cases[] = {{0, "19940311QUO"}, {1, "19940311QUO"}, {2, "19940311QUO"}, {3, "19940317VIS"},
                          {4, "19940309CAL"}, {5, zeros},         {6, "XXXXXXXXXXX"}, {7, "XXXXXXXXXXX"},
                          {8, "19940305PAY"}, {9, "19940311QUO"}};
    const int p1 = handle("P1.DAT"), p4 = handle("P4.DAT");
    for (const Case& c : cases) {
        run_settings().follow_up_rule = static_cast<int16_t>(c.rule);
        ContactRecord before = contact("1");
        std::memcpy(before.next_follow_up, "XXXXXXXXXXX", 11);
        std::memcpy(before.last_activity_date, "00000000ZZZ", 11);
        ASSERT_EQ(write_contact(p1, before), 0);
        ActivityRecord buffer{};
        refresh_contact_follow_up(p1, p4, buffer, before, "19940310");
        const ContactRecord after = contact("1");
        EXPECT_EQ(std::string(after.next_follow_up, 11), c.expected) << "rule " << c.rule;
        const bool written = c.expected != "XXXXXXXXXXX";
        EXPECT_EQ(std::string(after.last_activity_date, 11), written ? "19940304LTS" : "00000000ZZZ")
            << "rule " << c.rule;
    }
}

TEST_F(StepRecords, TheRefreshLeavesAContactTheUserMayNotChange) {
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 4;   // own or blank owner code only
    ContactRecord c = contact("1");
    const int p1 = handle("P1.DAT");
    std::memcpy(c.next_follow_up, "XXXXXXXXXXX", 11);
    ASSERT_EQ(write_contact(p1, c), 0);
    ActivityRecord buffer{};
    refresh_contact_follow_up(p1, handle("P4.DAT"), buffer, c, "19940310");
    EXPECT_EQ(std::string(contact("1").next_follow_up, 11), "XXXXXXXXXXX");
}

TEST_F(StepRecords, ActivityUpgradesTheTemplateAndTakesTheNextFreeSequence) {
    run_settings().follow_up_rule = 4;
    EXPECT_EQ(run(add_activity_to_selected_contacts, "ACT"), StepOutcome::kDone);
    // The template is stored in its current layout now.
    ActivityTemplate t{};
    ASSERT_EQ(read_record(tasks_, "ACT       10", &t, sizeof t), 0);
    EXPECT_EQ(t.length, kTemplateLength);
    // A blank rep takes each contact's owner initials.
    EXPECT_EQ(activities("2"), (std::vector<std::string>{"19940401 CAL 0 MKL", "19940401 QUO 1 MKL",
                                                         "19940401 VIS 2 MKL"}));
    EXPECT_EQ(activities("1").back(), "19940401 VIS 0 JDS");
    // Rule 4: 1's earliest open follow-up stays; 2 had none and gets the new one.
    const ContactRecord c1 = contact("1"), c2 = contact("2");
    EXPECT_EQ(std::string(c2.next_follow_up, 11), "19940420CAL");
    EXPECT_EQ(std::string(c1.last_activity_date, 11), "19940401VIS");
    EXPECT_EQ(std::string(c1.first_activity_date, 8), "19940301");
}

// Another station takes the sequence a new activity was to get between
// the choice and the insert (here: inserted when the insert is about to be
// tried): the new activity takes the next free one, the other's stays as
// it was, and with none left the insert gives up without writing over one.
TEST_F(StepRecords, ANewActivityMovesOnPastASequenceAnotherStationTook) {
    const int p4 = handle("P4.DAT");
    struct Case {
        const char* date;
        int used_up_to;                 // sequences 0 .. this one are there before (-1: none)
        std::vector<int> tried;         // the sequences the insert was tried with
        int16_t status;
    };
    const Case cases[] = {
        {"19940501", -1, {0, 1}, 0},
        {"19940502", 253, {254, 255}, 0},
        {"19940503", 254, {255}, kNoFreeSequence},
    };
    for (const Case& c : cases) {
        ActivityRecord a{};
        std::memcpy(a.record_number, "         2", 10);
        std::memcpy(a.activity_date, c.date, 8);
        std::memcpy(a.activity_code, "OTH", 3);
        a.length = 128;
        for (int seq = 0; seq <= c.used_up_to; ++seq) {
            a.sequence = static_cast<uint8_t>(seq);
            ASSERT_EQ(write_activity(p4, a), 0);
        }
        std::vector<int> tried;
        ActivityRecord mine = a;
        std::memcpy(mine.activity_code, "NEW", 3);
        char key[kActivityKeyLength + 1];
        const int16_t st = insert_new_activity(p4, mine, key, 0, [&](const char* k) {
            tried.push_back(static_cast<uint8_t>(k[kActivityKeyLength - 1]));
            if (tried.size() > 1) return;
            ActivityRecord other = a;   // the other station's, under the very key
            other.sequence = static_cast<uint8_t>(tried.back());
            ASSERT_EQ(write_activity(p4, other), 0);
        });
        EXPECT_EQ(st, c.status) << c.date;
        EXPECT_EQ(tried, c.tried) << c.date;
        int others = 0, new_ones = 0;
        for (const std::string& line : activities("2")) {
            if (line.compare(0, 8, c.date) != 0) continue;
            others += line.compare(9, 3, "OTH") == 0;
            new_ones += line.compare(9, 3, "NEW") == 0;
        }
        EXPECT_EQ(others, c.used_up_to + 2) << c.date;
        EXPECT_EQ(new_ones, c.status == 0 ? 1 : 0) << c.date;
        if (c.status == 0) {
            EXPECT_EQ(mine.sequence, c.tried.back()) << c.date;
        }
    }
}

TEST_F(StepRecords, UpdateRefusesArithmeticOnATextFieldBeforeChangingAnything) {
    ASSERT_TRUE(keyboard_use_script("Enter"));   // the message box's key
    EXPECT_EQ(run(update_selected_contacts, "BADUPD"), StepOutcome::kFailed);
    EXPECT_DOUBLE_EQ(budget(contact("1")), 2000.0);
    EXPECT_EQ(std::string(contact("1").address_block.company_name, 4), "Casc");
}

// Integer and tiny-integer fields add at their own width; a sum outside
// the field's range leaves the whole record as it was, with message 214.
TEST_F(StepRecords, UpdateAddsToIntegersWithinTheirRange) {
    EXPECT_EQ(run(update_selected_contacts, "INTUPD"), StepOutcome::kDone);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgUpdateNotArithmetic}));
    const ContactRecord c1 = contact("1"), c2 = contact("2");
    const auto* b1 = reinterpret_cast<const unsigned char*>(&c1);
    const auto* b2 = reinterpret_cast<const unsigned char*>(&c2);
    int16_t visits = 0;
    std::memcpy(&visits, b1 + kVisitsAt, sizeof visits);
    EXPECT_EQ(visits, 11);
    EXPECT_EQ(b1[kPriorityAt], 6);
    EXPECT_DOUBLE_EQ(budget(c1), 2001.0);
    std::memcpy(&visits, b2 + kVisitsAt, sizeof visits);
    EXPECT_EQ(visits, 32767);
    EXPECT_EQ(b2[kPriorityAt], 9);
    EXPECT_DOUBLE_EQ(budget(c2), 10.0);
}

TEST_F(StepRecords, UpdatePassesOverRecordsTheUserMayNotChange) {
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 24;
    std::memcpy(rs.user_code, "JDS ", 4);
    EXPECT_EQ(run(update_selected_contacts, "UPD"), StepOutcome::kDone);
    EXPECT_DOUBLE_EQ(budget(contact("1")), 2001.0);
    EXPECT_DOUBLE_EQ(budget(contact("2")), 10.0);
}

TEST_F(StepRecords, DeleteRemovesTheSortEntriesSoLaterStepsMissThem) {
    const TaskListHeader h = header("UPD");
    ASSERT_EQ(select(h), 0);
    ASSERT_EQ(entries(), (selection_test::Ids{"1", "2"}));
    EXPECT_EQ(run(delete_selected_contacts, "UPD", sort_path_), StepOutcome::kDone);
    EXPECT_TRUE(activities("1").empty());
    EXPECT_TRUE(activities("2").empty());
    EXPECT_TRUE(entries().empty());
    ContactRecord c{};
    EXPECT_EQ(read_contact(handle("P1.DAT"), "         1", c), 4);
}

TEST_F(StepRecords, DeleteOverTheDataFileItselfAndTheCompanyDeleteAlone) {
    EXPECT_EQ(run(delete_selected_companies, "UPD", "", true), StepOutcome::kDone);
    CompanyRecord co{};
    EXPECT_EQ(read_company(handle("P2.DAT"), "         1", co), 4);
    // The company's contact and its activities stay.
    EXPECT_EQ(budget(contact("1")), 2000.0);
    EXPECT_EQ(activities("1").size(), 4u);
    EXPECT_EQ(run(delete_selected_contacts, "UPD"), StepOutcome::kDone);
    ContactRecord c{};
    EXPECT_EQ(read_contact(handle("P1.DAT"), "         1", c), 4);
    EXPECT_EQ(read_contact(handle("P1.DAT"), "         2", c), 4);
    EXPECT_TRUE(activities("2").empty());
}

TEST_F(StepRecords, DeleteDoesNothingAtAccessLevelEight) {
    RunSettings& rs = run_settings();
    rs.record_security = true;
    for (int16_t level : {8, 28, 48}) {
        rs.access_level = level;
        EXPECT_EQ(run(delete_selected_contacts, "UPD"), StepOutcome::kDone);
    }
    EXPECT_EQ(activities("1").size(), 4u);
    EXPECT_EQ(budget(contact("2")), 10.0);
}

}  // namespace

// The walk ends where the step's work says: kInterrupted breaks the step
// off at its record, which stays the resume key and is not marked done;
// kStop ends the step there as done. Neither hands over a later record.
TEST_F(StepRecords, TheWorkersAnswerEndsTheWalkAtItsRecord) {
    struct Case {
        RecordWork answer;
        StepOutcome outcome;
    };
    for (const Case& c : {Case{RecordWork::kInterrupted, StepOutcome::kInterrupted},
                          Case{RecordWork::kStop, StepOutcome::kDone}}) {
        TaskListHeader h = header("UPD");
        TaskRestart r = restart(h);
        TaskRunContext ctx;
        ctx.task_handle = tasks_;
        ctx.restart = &r;
        ctx.header = &h;
        ctx.contacts = &contacts_;
        ctx.companies = &companies_;
        StepCall call;
        call.context = &ctx;
        std::vector<std::string> numbers;
        std::string walk_key;
        const StepOutcome outcome = walk_selection(call, StepWalkForm{}, [&](WalkedRecord& w) {
            numbers.push_back(selection_test::trimmed(w.number, kRecordIdSize));
            walk_key = w.walk_key;
            return c.answer;
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(numbers, std::vector<std::string>{"1"});
        EXPECT_EQ(std::string(r.resume_key), walk_key);
        EXPECT_NE(r.resume_done, kResumeKeyDone);
    }
}
