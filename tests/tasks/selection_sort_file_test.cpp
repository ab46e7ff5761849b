// Selection into the sort file: the key length, the order of entries
// (descending texts, dates and numbers, ties by id, activity sorts), the
// kinds A, F, S and R, the sort file's name, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/records/contact_record.h"
#include "tests/support/screen_cells.h"
#include "tests/tasks/selection_fixture.h"

namespace {

using namespace selection_test;

class Selection : public Office {
protected:
    static int open_files() {
        int n = 0;
        for (int h = kFirstHandle; h <= kLastHandle; ++h) n += file_block(h) != nullptr;
        return n;
    }
};

TEST_F(Selection, TheKeyLengthAddsEachSortFieldByItsType) {
    struct Case {
        std::vector<std::pair<int, char>> sort;
        int key_length;
    } cases[] = {
        {{}, 10},
        {{{kLastName, 'A'}}, 10 + 20},
        {{{kBudget, 'A'}}, 10 + 8 + 7 / 3 + 1},       // numeric, length 8, no decimals
        {{{kAmount, 'A'}}, 10 + 8 + 2 + 2 + 1 + 1 + 9},   // dollar, 2 decimals; an activity field
        {{{kSince, 'D'}, {29, 'A'}}, 10 + 8 + 20},    // a date and a phone
        {{{21, 'A'}, {kState, 'A'}}, 10 + 2},         // the id itself adds nothing
        {{{kActivityDate, 'A'}, {kActivityCode, 'A'}}, 10 + 8 + 3 + 9},   // 9 once
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan_sort_key(header("K", 'A', c.sort), contacts_, true).key_length, c.key_length);
    EXPECT_EQ(plan_sort_key(header("K", 'A', {{kActivityDate, 'A'}}), companies_, false).key_length, 10);
}

TEST_F(Selection, SortNumbersKeepNumericOrderFromBelowZero) {
    char a[32], b[32];
    format_sort_number(-3, 5, 0, a, sizeof a);
    format_sort_number(2, 5, 0, b, sizeof b);
    EXPECT_STREQ(a, "009996");
    EXPECT_STREQ(b, "010001");
    format_sort_number(12.5, 8, 2, a, sizeof a);
    EXPECT_STREQ(a, "010000011.50");
}

TEST_F(Selection, TheSortFileIsNamedByTheUserCodeInTheDefinitionsDirectory) {
    EXPECT_STREQ(sort_path_, "DEMO\\ANNP8.SRT");
    std::memcpy(run_settings().user_code, "ANNG", 4);   // the group letter is part of the name
    char path[kPathSize + 1];
    build_sort_file_path(path);
    EXPECT_STREQ(path, "DEMO\\ANNGP8.SRT");
}

TEST_F(Selection, AllRecordsInTheOrderOfTheSortFields) {
    struct Case {
        std::vector<std::pair<int, char>> sort;
        Ids order;
    } cases[] = {
        {{}, {"1", "2", "3", "4", "5", "6"}},
        // Names compared upper-cased; the two Adams in id order.
        {{{kLastName, 'A'}}, {"1", "6", "2", "3", "5", "4"}},
        {{{kLastName, 'D'}}, {"4", "5", "3", "2", "1", "6"}},
        {{{kSince, 'D'}}, {"2", "5", "6", "1", "4", "3"}},
        {{{kBudget, 'A'}}, {"2", "3", "6", "5", "1", "4"}},   // -3 before 2
        {{{kState, 'D'}, {kCity, 'D'}}, {"5", "1", "4", "2", "6", "3"}},
        {{{999, 'D'}}, {"1", "2", "3", "4", "5", "6"}},   // a field no dictionary has: no part
    };
    for (const Case& c : cases) {
        ASSERT_EQ(select(header("ALL", 'A', c.sort)), 0);
        EXPECT_EQ(entries(), c.order);
    }
}

TEST_F(Selection, AnActivitySortGivesOneEntryPerActivity) {
    ASSERT_EQ(select(header("ACTS", 'A', {{kActivityDate, 'D'}})), 0);
    // Contacts 3, 5 and 6 have no activities and are not in the selection.
    EXPECT_EQ(entries(), (Ids{"4", "1", "1", "2"}));
}

TEST_F(Selection, ConditionsSelectByTheirFormula) {
    TaskListHeader h = header("COND", 'F', {{kLastName, 'A'}});
    write_selection(h, "A AND (B OR C)",
                    {{kState, "EQ", "ME"}, {kBudget, "GT", number(1000)}, {kSince, "LT", "19910101"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"1", "4"}));
    // Left to right: (A OR B) AND C.
    write_selection(h, "A OR B AND C",
                    {{kState, "EQ", "MA"}, {kBudget, "GT", number(1000)}, {kSince, "LT", "19910101"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"1", "3", "4"}));
}

TEST_F(Selection, TheMaximumOfAConditionListEndsTheScan) {
    TaskListHeader h = header("MAX", 'F');
    const int32_t maximum = 2;
    std::memcpy(h.sample, &maximum, sizeof maximum);
    write_selection(h, "A", {{kState, "EQ", "ME"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"1", "2"}));
}

TEST_F(Selection, ABlankFormulaSelectsEveryRecordInSortOrder) {
    TaskListHeader h = header("BLANK", 'F', {{kLastName, 'D'}});
    write_selection(h, "", {{kState, "EQ", "XX"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"4", "5", "3", "2", "1", "6"}));
}

TEST_F(Selection, AConditionListWithoutItsSelectionRecordSelectsNothing) {
    // Walking every record instead would hand a DELETE step the whole file.
    for (auto sort : {std::vector<std::pair<int, char>>{}, {{kLastName, 'A'}}}) {
        g_shown.clear();
        char path_before[sizeof sort_path_];
        std::memcpy(path_before, sort_path_, sizeof path_before);
        EXPECT_EQ(select(header("NOSEL", 'F', sort)), kSelectionFailed);
        EXPECT_STREQ(sort_path_, path_before);
        EXPECT_FALSE(sort_file_exists());
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_NE(g_shown[0].text.find("NOSEL"), std::string::npos);
    }
}

TEST_F(Selection, AFormulaThatDoesNotCompileSelectsNothing) {
    TaskListHeader h = header("BAD", 'F');
    write_selection(h, "A AND (B", {{kState, "EQ", "ME"}, {kBudget, "GT", number(0)}});
    EXPECT_EQ(select(h), kSelectionFailed);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgFormulaError}));
    EXPECT_FALSE(sort_file_exists());
}

TEST_F(Selection, EscAtADatePromptAbandonsTheSelection) {
    TaskListHeader h = header("ASK", 'F');
    write_selection(h, "A", {{kSince, "GE", ""}});   // a blank date is asked for
    ASSERT_TRUE(keyboard_use_script("Esc"));
    EXPECT_EQ(select(h), 1);
    EXPECT_EQ(run_settings().esc_flag, 1);
    EXPECT_FALSE(sort_file_exists());
}

TEST_F(Selection, ActivityLinesTakeAContactAtItsFirstMatchingActivity) {
    TaskListHeader h = header("ACTF", 'F');
    write_selection(h, "A OR B", {{kActivityCode, "EQ", "CAL"}, {kNotes, "SF", "brown"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"1", "4"}));
    // On an activity sort every matching activity has its entry.
    h = header("ACTF", 'F', {{kActivityDate, 'A'}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"1", "1", "4"}));
    // A formula that holds with no activity at all adds the contact once more.
    write_selection(h, "A OR B", {{kActivityCode, "NE", "CAL"}, {kState, "EQ", "MA"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"3", "2", "1"}));   // no activity: the lowest date
}

TEST_F(Selection, CompanyLinesTestTheContactsCompany) {
    TaskListHeader h = header("COLINE", 'F');
    write_selection(h, "A", {{kIndustry, "EQ", "SHP", '2'}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(entries(), (Ids{"1", "5"}));
}

// A sample of every third readable record.
class Sample : public Office {
protected:
    void SetUp() override {
        std::string yaml = "databases: [{name: DEMO, data_dir: DEMO}]\n"
                           "dictionaries: [{contact: {fields: []}, company: {fields: []}}]\ncontacts:\n";
        for (int i = 1; i <= 12; ++i)
            yaml += "  - {number: \"" + std::to_string(i) + "\", last: N" + std::to_string(i) +
                    ", owner: \"" + (i == 2 ? "MKL " : "JDS ") + "\"}\n";
        build(yaml);
    }
    Ids sampled(uint16_t interval, uint16_t start, uint16_t maximum) {
        TaskListHeader h = header("SAMPLE", 'S');
        sample(h, interval, start, maximum);
        return select(h) == 0 ? entries() : Ids{};
    }
};

TEST_F(Sample, EveryNthReadableRecordFromTheStart) {
    EXPECT_EQ(sampled(3, 0, 100), (Ids{"3", "6", "9", "12"}));
    EXPECT_EQ(sampled(3, 5, 100), (Ids{"8", "11"}));
    EXPECT_EQ(sampled(1, 0, 2), (Ids{"1", "2"}));
    // A maximum of 0 ends the scan after the first record read.
    EXPECT_EQ(sampled(1, 0, 0), (Ids{"1"}));
    EXPECT_EQ(sampled(2, 0, 0), Ids{});
    // Records the user may not see are not counted.
    set_view_rights_test([](const char* owner) { return std::strncmp(owner, "MKL", 3) != 0; });
    EXPECT_EQ(sampled(3, 0, 100), (Ids{"4", "7", "10"}));
    // Without a test of its own the selection asks the run's record rights.
    set_view_rights_test(nullptr);
    RunSettings& rs = run_settings();
    rs.record_security = true;
    rs.access_level = 1;   // only records with the user's own initials
    std::memcpy(rs.user_code, "JDS ", 4);
    EXPECT_EQ(sampled(3, 0, 100), (Ids{"4", "7", "10"}));
}

TEST_F(Sample, AnIntervalOfZeroIsRefused) {
    EXPECT_EQ(sampled(0, 0, 5), Ids{});
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgSampleInterval}));
}

TEST_F(Selection, AKeyLongerThan100IsRefusedBeforeAnyFileIsTouched) {
    // 20 + 30 + 30 + 20 = 100 with the id's 10: one more is too long.
    TaskListHeader h = header("LONG", 'A', {{kLastName, 'A'}, {22, 'A'}, {23, 'A'}, {kCity, 'A'}, {kState, 'A'}});
    EXPECT_EQ(plan_sort_key(h, contacts_, true).key_length, 112);
    const int open_before = open_files();
    EXPECT_EQ(select(h), kSelectionFailed);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgSortKeyTooLong}));
    EXPECT_FALSE(sort_file_exists());
    EXPECT_EQ(open_files(), open_before);
}

TEST_F(Selection, AKeyDuringTheScanAsksAndSKeepsWhatWasSelected) {
    ASSERT_TRUE(keyboard_use_script("\"xy\""));
    g_answers = {keys::kEnter, 'S'};
    ASSERT_EQ(select(header("KEYS", 'A')), 0);
    EXPECT_EQ(entries(), (Ids{"1"}));
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgSelectionKeyQuestion, kMsgSelectionKeyQuestion}));

    ASSERT_TRUE(keyboard_use_script("\"x\""));
    g_answers = {keys::kEsc};
    EXPECT_EQ(select(header("KEYS", 'A')), 1);
    EXPECT_EQ(run_settings().esc_flag, 1);
    EXPECT_FALSE(sort_file_exists());
}

TEST_F(Selection, TheCountersShowWhatWasReadAndSelected) {
    TaskListHeader h = header("COUNT", 'F');
    write_selection(h, "A", {{kState, "EQ", "ME"}});
    ASSERT_EQ(select(h), 0);
    EXPECT_EQ(screen_text(14, 31, 5), "    6");
    EXPECT_EQ(screen_text(15, 31, 5), "    4");
    EXPECT_EQ(screen_text(12, 31, 10), "         6");
}

TEST_F(Selection, AnOldSortFileIsReplacedUnlessTheUserKeepsIt) {
    ASSERT_EQ(select(header("OLD", 'A', {{kLastName, 'D'}})), 0);
    ASSERT_EQ(select(header("NEW", 'A')), 0);   // taskrun never asks
    EXPECT_EQ(entries(), (Ids{"1", "2", "3", "4", "5", "6"}));
    g_answers = {'y'};
    TaskListHeader other = header("NEW", 'A', {{kLastName, 'D'}});
    EXPECT_EQ(select(other, 1), 0);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgKeepSortFile}));
    EXPECT_EQ(entries(), (Ids{"1", "2", "3", "4", "5", "6"}));   // unchanged
}

TEST_F(Selection, TheClosingQuestionOfTheDeskCanAbandon) {
    g_answers = {keys::kEsc};   // no old sort file: only the closing question
    EXPECT_EQ(select(header("DESK", 'A'), 1), 1);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgPressAnyKey}));
}

TEST_F(Selection, NothingSelectedOrNoSortFile) {
    TaskListHeader h = header("NONE", 'F');
    write_selection(h, "A", {{kState, "EQ", "XX"}});
    EXPECT_EQ(select(h), kSelectionEmpty);
    sort_path_[0] = '\0';
    EXPECT_EQ(select(h), 0);   // the steps walk the data file itself
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(Selection, CompaniesAreSelectedOverTheirOwnFile) {
    ASSERT_EQ(select_company_list(header("COS", 'A', {{kCompanyName, 'D'}})), 0);
    EXPECT_EQ(entries(true), (Ids{"2", "1"}));
    TaskListHeader h = header("COSF", 'F');
    write_selection(h, "A", {{kIndustry, "EQ", "LAW"}});
    ASSERT_EQ(select_company_list(h), 0);
    EXPECT_EQ(entries(true), (Ids{"2"}));
}

// Kind 'R' goes to the picking itself: an id typed and F9 keep it, Esc
// abandons the picking and the sort file with it.
TEST_F(Selection, PickingByHandChoosesTheSelection) {
    std::vector<unsigned char> form_block(4232);   // the program's, where the forms are read
    run_settings().form_block = form_block.data();
    ASSERT_TRUE(keyboard_use_script("\"3\" Enter F9"));
    ASSERT_EQ(select(header("HAND", 'R', {{kLastName, 'A'}})), 0);
    EXPECT_EQ(entries(), (Ids{"3"}));
    ASSERT_TRUE(keyboard_use_script("\"3\" Enter Esc"));
    EXPECT_EQ(select(header("HAND", 'R')), 1);
    EXPECT_FALSE(sort_file_exists());
    run_settings().form_block = nullptr;
}

}  // namespace
