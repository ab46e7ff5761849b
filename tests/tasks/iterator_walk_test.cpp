// The selection iterator: sort-file walks, data-file walks limited by the
// start test in each form's way of comparing keys, the key question, the
// rights test, the contact's company, resuming, and a key path that the
// key set-up does not have.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/records/contact_record.h"
#include "tests/tasks/selection_fixture.h"

namespace {

using namespace selection_test;

class Iterator : public Office {
protected:
    void SetUp() override {
        Office::SetUp();
        ASSERT_EQ(open_file(&data_, "DEMO\\P1.DAT", kModeReadOnly), 0);
        ASSERT_EQ(open_file(&companies_file_, "DEMO\\P2.DAT", kModeReadOnly), 0);
    }
    // A data-file walk on key path 1 (last name and id).
    static TaskListHeader by_name(uint8_t test, const char* value) {
        TaskListHeader h = header("WALK", 'A');
        h.start_key.start_test = test;
        h.start_key.key_number = '1';
        std::memcpy(h.start_key.start_value, value, std::strlen(value));
        return h;
    }
    Ids walk(const TaskListHeader& h, int walk_handle, const ScanForm& form = kContactReportScan,
             const char* resume = "") {
        char value[kWalkValueSize] = {};
        std::memcpy(value, h.start_key.start_value, strnlen(h.start_key.start_value, kStartValueSize));
        start_selection_scan(walk_handle, h, resume, form);
        Ids ids;
        char key[kWalkKeySize];
        while (run_settings().esc_flag == 0 &&
               next_selected_record(data_, walk_handle, record_, companies_file_, company_, h, value,
                                    static_cast<int>(std::strlen(value)), key, form))
            ids.push_back(trimmed(reinterpret_cast<char*>(record_ + 2), 10));
        return ids;
    }
    int open_sort() {
        int sort = 0;
        EXPECT_EQ(open_file(&sort, sort_path_, kModeReadOnly), 0);
        return sort;
    }

    int data_ = 0, companies_file_ = 0;
    unsigned char record_[kRecordBufferSize] = {};
    unsigned char company_[kRecordBufferSize] = {};
};

TEST_F(Iterator, ASortFileWalkDeliversEveryEntryWhateverTheStartTest) {
    ASSERT_EQ(select(header("SORTED", 'A', {{kLastName, 'D'}})), 0);
    const int sort = open_sort();
    EXPECT_TRUE(is_sort_file_walk(sort));
    EXPECT_FALSE(is_sort_file_walk(data_));
    EXPECT_EQ(walk(by_name(kStartEQ, "NOBODY"), sort), (Ids{"4", "5", "3", "2", "1", "6"}));
    set_view_rights_test([](const char* owner) { return std::strncmp(owner, "MKL", 3) != 0; });
    EXPECT_EQ(walk(by_name(kStartEQ, "NOBODY"), sort), (Ids{"4", "5", "3", "1", "6"}));
}

TEST_F(Iterator, ADataFileWalkEndsOrFiltersByTheStartTest) {
    struct Case {
        uint8_t test;
        const char* value;
        Ids ids;
    } cases[] = {
        {kStartEQ, "", {"1", "6", "2", "3", "5", "4"}},   // zero bytes compared
        {kStartPM, "", {"1", "6", "2", "3", "5", "4"}},
        {kStartPM, "ADAMS", {"1", "6"}},
        {kStartPM, "adams", {}},                          // keys are upper-cased, the value is not
        {kStartGT, "BAKER", {"3", "5", "4"}},             // after every key that begins with it
        {kStartLT, "C", {"1", "6", "2"}},
        {kStartLE, "BAKER", {"1", "6", "2"}},
        {kStartGE, "C", {"3", "5", "4"}},
        {kStartNE, "ADAMS", {"2", "3", "5", "4"}},        // passes over, walks on
        {9, "ZZZ", {"1", "6", "2", "3", "5", "4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(by_name(c.test, c.value), data_), c.ids) << int(c.test) << c.value;
}

TEST_F(Iterator, NFAndSFSearchTheKeyWithoutItsRecordNumber) {
    // A file whose key 0 is a name and a record number, as the data files' other paths are.
    constexpr uint16_t kLength = 400;
    ASSERT_EQ(create_file("DEMO\\NAMES.DAT", 30, kLength, kLength), 0);
    int names = 0;
    ASSERT_EQ(open_file(&names, "DEMO\\NAMES.DAT", kModeNormal), 0);
    const char* rows[] = {"ADAMS                        1", "BAKER                        2",
                          "CARTER                       3", "ZIMMER                       6"};
    for (const char* row : rows) {
        unsigned char r[kLength] = {kLength & 0xFF, kLength >> 8};
        std::memcpy(r + 2, row, 30);
        ASSERT_EQ(write_record(names, row, r), 0);
    }
    std::swap(data_, names);
    run_settings().company_file_in_use = 'N';
    auto names_of = [&](uint8_t test, const char* value, const ScanForm& form) {
        TaskListHeader h = by_name(test, value);
        h.start_key.key_number = '0';
        return walk(h, data_, form);
    };
    EXPECT_EQ(names_of(kStartSF, "ER", kContactReportScan), (Ids{"BAKER", "CARTER", "ZIMMER"}));
    EXPECT_EQ(names_of(kStartNF, "ER", kContactReportScan), (Ids{"ADAMS"}));
    EXPECT_EQ(names_of(kStartSF, "6", kContactReportScan), Ids{});
    EXPECT_EQ(names_of(kStartSF, "6", kLetterFollowUpScan), (Ids{"ZIMMER"}));   // the whole key
    EXPECT_EQ(names_of(kStartSF, "er", kDeleteActivityScan), (Ids{"BAKER", "CARTER", "ZIMMER"}));
    std::swap(data_, names);
}

TEST_F(Iterator, EachFormComparesKeysItsOwnWay) {
    // DELETE ACT compares letters without regard to case.
    EXPECT_EQ(walk(by_name(kStartPM, "adams"), data_, kDeleteActivityScan), (Ids{"1", "6"}));
    EXPECT_EQ(walk(by_name(kStartPM, "YOUNG"), data_, kDeleteActivityScan), (Ids{"5"}));   // stored "young"
    // The letter follow-up compares the key exactly as read.
    EXPECT_EQ(walk(by_name(kStartPM, "YOUNG"), data_, kLetterFollowUpScan), Ids{});
}

TEST_F(Iterator, TheLetterFollowUpNeverAsksNorPassesOverForRights) {
    ASSERT_TRUE(keyboard_use_script("\"x\""));
    set_view_rights_test([](const char*) { return false; });
    EXPECT_EQ(walk(by_name(kStartPM, "Adams"), data_, kLetterFollowUpScan), (Ids{"1", "6"}));
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(walk(by_name(kStartPM, "Adams"), data_), Ids{});
}

TEST_F(Iterator, AKeyAsksTheQuestionAndEscEndsTheWalk) {
    ASSERT_TRUE(keyboard_use_script("\"xy\""));
    g_answers = {keys::kEnter, keys::kEsc};
    EXPECT_EQ(walk(by_name(kStartGE, ""), data_), (Ids{"1"}));
    EXPECT_EQ(run_settings().esc_flag, 1);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgReportKeyQuestion, kMsgReportKeyQuestion}));
    run_settings().esc_flag = 0;
    g_shown.clear();
    ASSERT_TRUE(keyboard_use_script("\"x\""));
    g_answers = {keys::kEsc};
    EXPECT_EQ(walk(by_name(kStartGE, ""), data_, kDeleteActivityScan), Ids{});
    EXPECT_EQ(shown_numbers(), (std::vector<int>{kMsgDeleteActKeyQuestion}));
}

TEST_F(Iterator, TheContactReportReadsEachContactsCompany) {
    TaskListHeader h = header("COMPANY", 'A');
    char value[kWalkValueSize] = {};
    start_selection_scan(data_, h, "");
    ASSERT_EQ(next_selected_record(data_, data_, record_, companies_file_, company_, h, value, 0, nullptr), 1);
    EXPECT_EQ(trimmed(reinterpret_cast<char*>(company_ + 2), 10), "1");
    ASSERT_EQ(next_selected_record(data_, data_, record_, companies_file_, company_, h, value, 0, nullptr), 1);
    EXPECT_EQ(trimmed(reinterpret_cast<char*>(company_ + 2), 10), "2");
    ASSERT_EQ(next_selected_record(data_, data_, record_, companies_file_, company_, h, value, 0, nullptr), 1);
    EXPECT_EQ(trimmed(reinterpret_cast<char*>(record_ + 2), 10), "3");
    const unsigned char zero[kRecordBufferSize] = {};
    EXPECT_EQ(std::memcmp(company_, zero, sizeof zero), 0);   // no company: a zeroed buffer
}

TEST_F(Iterator, AResumedWalkStartsAtItsResumeKeyOnItsOwnPath) {
    ASSERT_EQ(select(header("SORTED", 'A', {{kLastName, 'D'}})), 0);
    const int sort = open_sort();
    // Read the key of the third entry, as a stopping step would.
    start_selection_scan(sort, header("SORTED", 'A'), "");
    char key[kWalkKeySize] = {};
    char value[kWalkValueSize] = {};
    for (int i = 0; i < 3; ++i)
        next_selected_record(data_, sort, record_, companies_file_, company_, header("SORTED", 'A'), value, 0, key);
    char resume[kResumeKeySize] = {};
    std::memcpy(resume, key, kWalkKeySize);
    EXPECT_EQ(walk(header("SORTED", 'A'), sort, kContactReportScan, resume), (Ids{"3", "2", "1", "6"}));
    // On the data file the resume key is a key of the start key's path;
    // one that no longer exists starts at the next key after it.
    EXPECT_EQ(walk(by_name(kStartGE, ""), data_, kContactReportScan, "BB"), (Ids{"3", "5", "4"}));
}

TEST_F(Iterator, AKeyPathOutsideTheKeySetupDeliversNothing) {
    TaskListHeader h = by_name(kStartGE, "");
    h.start_key.key_number = '7';
    EXPECT_EQ(start_selection_scan(data_, h, ""), kWalkKeyOutsideSetup);
    EXPECT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(walk(h, data_), Ids{});
    h.start_key.key_number = static_cast<char>(kNoSortFileMarker);   // walks key path 0
    EXPECT_EQ(walk(h, data_), (Ids{"1", "2", "3", "4", "5", "6"}));
}

}  // namespace
