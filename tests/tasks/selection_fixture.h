// The database the selection, iterator and activity-filter tests share: a
// small office built by the sample builder, task lists written into P7.DAT,
// the messages shown (and their answers), and the sort file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/dates/date_messages.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/records/task_list_records.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace selection_test {

// Contact dictionary: fields 57 Budget (numeric), 58 Since (date), 59 Region.
constexpr int kLastName = 35, kCity = 26, kState = 27, kBudget = 57, kSince = 58, kRegion = 59;
// A sort on the activity date gives one entry per activity instead of one per contact, so contacts
// without activities drop out of the selection.
constexpr int kActivityDate = 12, kActivityCode = 13, kAmount = 16, kNotes = 17;
// Company dictionary: 22 the name, 42 Industry.
constexpr int kCompanyName = 22, kIndustry = 42;

// The expected id lists in the tests depend on these values. Contacts 1 and 6 share a last name to
// show ties going by id, "young" is lower case to show names compared upper-cased, and the budgets
// -3, 2 and 100 tell numeric order from text order. Contact 1 has two activities; 3, 5 and 6 have
// none.
inline const char kOffice[] = R"(
databases: [{name: DEMO, data_dir: DEMO}]
dictionaries:
  - contact:
      fields:
        - {name: Budget, type: N}
        - {name: Since, type: D}
        - {name: Region, type: A, length: 3}
    company:
      fields:
        - {name: Industry, type: A, length: 3}
companies:
  - {number: "1", name: Casco Marine, city: Portland, state: ME, owner: "JDS ", fields: {Industry: SHP}}
  - {number: "2", name: Whitcomb Law, city: Boston, state: MA, owner: "MKL ", fields: {Industry: LAW}}
contacts:
  - number: "1"
    last: Adams
    city: Portland
    state: ME
    owner: "JDS "
    company: "1"
    fields: {Budget: "2000", Since: "19900105", Region: NE}
    activities:
      - {date: "19940301", code: CAL, rep: JDS}
      - {date: "19940310", code: QUO, amount: 500, rep: JDS, notes: ["Quoted paper", "met Mr Brown"]}
  - number: "2"
    last: Baker
    city: Bangor
    state: ME
    owner: "MKL "
    company: "2"
    fields: {Budget: "-3", Since: "19950101", Region: NE}
    activities:
      - {date: "19940215", code: MTG, rep: MKL}
  - number: "3"
    last: Carter
    city: Boston
    state: MA
    owner: "JDS "
    fields: {Budget: "2", Since: "19800101", Region: NE}
  - number: "4"
    last: Zimmer
    city: Portland
    state: ME
    owner: "JDS "
    fields: {Budget: "9000", Since: "19851010", Region: NE}
    activities:
      - {date: "19940401", code: CAL, rep: JDS}
  - number: "5"
    last: young
    city: Halifax
    state: NS
    owner: "RTB "
    company: "1"
    fields: {Budget: "700", Since: "19920601", Region: CA}
  - number: "6"
    last: Adams
    city: Augusta
    state: ME
    owner: "JDS "
    fields: {Budget: "100", Since: "19910101", Region: NE}
)";

using Shown = ShownMessage;
// A reference to the recorder's own list, so clearing it here clears what was recorded.
inline std::vector<ShownMessage>& g_shown = recorded_messages();
inline std::deque<uint16_t>& g_answers = queued_answers();

// The text needs no terminator: reading stops at a NUL or after n bytes. "         7" gives "7",
// and a field of blanks gives an empty string.
inline std::string trimmed(const char* text, size_t n) {
    std::string s(text, strnlen(text, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

class Office : public ::testing::Test {
protected:
    void SetUp() override { build(kOffice); }
    // Files, recording and the rights test are shared by the whole process; a rights test left in
    // place would hide records from the next test.
    void TearDown() override {
        stop_recording_messages();
        set_view_rights_test(nullptr);
        close_all_files();
    }
    // Leaves a fresh database with its dictionaries and task lists open; a derived fixture calls
    // it with its own YAML. A failed ASSERT only leaves this function, but as it runs within
    // SetUp, gtest then skips the test body.
    void build(const std::string& yaml) {
        close_all_files();
        reset_run_settings();
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(yaml, dir_.path(), &errors), 0) << (errors.empty() ? "" : errors.front());
        init_file_table();
        RunSettings& rs = run_settings();
        // Has to match the data_dir in the YAML, or the files just built are not found.
        for (char* d : {rs.data_dir, rs.activity_dir, rs.definitions_dir}) std::strcpy(d, "DEMO");
        std::memcpy(rs.user_code, "ANN ", 4);
        rs.company_file_in_use = 'Y';
        rs.current_key_setup.key_count = 5;
        ASSERT_EQ(load_field_dictionary(contacts_, "DDB.SYS"), 0);
        ASSERT_EQ(load_company_dictionary(companies_), 0);
        // Opened for writing too, because write_selection puts its records in through this handle.
        ASSERT_EQ(open_file(&tasks_, "DEMO\\P7.DAT", kModeNormal), 0);
        // Comes after the user code and definitions directory are set, since the name is made from
        // both: DEMO\ANNP8.SRT.
        build_sort_file_path(sort_path_);
        start_recording_messages();
        ASSERT_TRUE(keyboard_use_script(""));
    }

    // Each sort pair is a field number and 'A' or 'D'; {kLastName, 'D'} puts 35 and 'D' in the
    // first slot, and unused slots stay zero. Neither the name nor the number of pairs is checked
    // against the room in the header.
    static TaskListHeader header(const char* name, char kind, std::vector<std::pair<int, char>> sort = {}) {
        TaskListHeader h;
        std::memset(&h, 0, sizeof h);
        h.length = sizeof h;
        std::memset(h.name, ' ', sizeof h.name);
        std::memcpy(h.name, name, std::strlen(name));
        std::memset(h.next_list, ' ', sizeof h.next_list);
        h.selection_kind = kind;
        for (size_t i = 0; i < sort.size(); ++i) {
            h.sort_fields[i] = static_cast<uint16_t>(sort[i].first);
            h.sort_descending[i] = sort[i].second;
        }
        h.start_key.start_test = kStartGE;   // every key of path 0
        h.start_key.key_number = '0';
        return h;
    }
    // Three 16-bit words in a row. With 3, 5, 100 the first five records are passed over and then
    // every third is taken: 8, 11. A condition list keeps a 32-bit maximum in the same bytes.
    static void sample(TaskListHeader& h, uint16_t interval, uint16_t start, uint16_t maximum) {
        const uint16_t words[3] = {interval, start, maximum};
        std::memcpy(h.sample, words, sizeof words);
    }

    // A selection record for the list: formula and lines (field, test, value).
    struct Line {
        int field;
        const char* test;
        std::string value;   // text, or 8 bytes of a double
        // '1' tests a field of the file being selected, '2' one of the contact's company.
        char file = '1';
    };
    // The size is given because the bytes of a double may include zeros, which would end a C
    // string.
    static std::string number(double v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }
    // The key is the blank-padded list name and "01", as in "COND      01", so the header must be
    // the one passed to select. Formula letters name the lines in order, A being the first.
    // Writing again under the same name replaces the earlier selection.
    void write_selection(const TaskListHeader& h, const char* formula, const std::vector<Line>& lines) {
        TaskSelection s;
        std::memset(&s, 0, sizeof s);
        s.length = sizeof s;
        std::memcpy(s.key, h.name, 10);
        std::memcpy(s.key + 10, "01", 2);
        std::memset(s.formula, ' ', sizeof s.formula);
        std::memcpy(s.formula, formula, std::strlen(formula));
        std::memset(s.line_files, '1', sizeof s.line_files);
        for (size_t i = 0; i < lines.size(); ++i) {
            s.lines[i].field_number = static_cast<int16_t>(lines[i].field);
            std::memcpy(s.lines[i].test, lines[i].test, 2);
            std::memcpy(s.lines[i].value, lines[i].value.data(), std::min<size_t>(lines[i].value.size(), 24));
            s.line_files[i] = lines[i].file;
        }
        char key[13];
        std::memcpy(key, s.key, 12);
        key[12] = 0;
        ASSERT_EQ(write_record(tasks_, key, &s), 0);
    }

    // Returns 0 when the selection stands, 1 when the user abandoned it, kSelectionEmpty when no
    // record matched and kSelectionFailed when it was refused. With ask at 1 it also asks about
    // keeping an old sort file and puts a closing question.
    int select(const TaskListHeader& h, int ask = 0) {
        return select_contacts(tasks_, h, sort_path_, contacts_, &companies_, ask);
    }
    int select_company_list(const TaskListHeader& h, int ask = 0) {
        return select_companies(tasks_, h, sort_path_, companies_, ask);
    }

    // An empty file counts as none. The name is fixed to the user code that build sets.
    bool sort_file_exists() const { return !read_file(dir_.file("DEMO/ANNP8.SRT")).empty(); }

    // The record ids the sort file delivers, in its order.
    std::vector<std::string> entries(bool companies = false) {
        std::vector<std::string> ids;
        int data = 0, sort = 0;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(open_file(&data, companies ? "DEMO\\P2.DAT" : "DEMO\\P1.DAT", kModeReadOnly), 0);
        EXPECT_EQ(open_file(&sort, sort_path_, kModeReadOnly), 0);
        start_read(sort, 0, "");
        unsigned char record[kRecordBufferSize];
        while (read_forward(data, sort, record, sizeof record) == 0)
            ids.push_back(trimmed(reinterpret_cast<char*>(record + 2), 10));
        // Both handles are given back, so a test can select again over the same sort file.
        close_file(sort);
        close_file(data);
        return ids;
    }
    std::vector<int> shown_numbers() const {
        std::vector<int> n;
        for (const Shown& s : g_shown) n.push_back(s.number);
        return n;
    }

    TempDir dir_;
    FieldDictionary contacts_{};
    FieldDictionary companies_{};
    int tasks_ = 0;
    // Filled by build and passed to each selection; a test empties it to select without a sort
    // file.
    char sort_path_[kPathSize + 1] = {};
};

using Ids = std::vector<std::string>;

}  // namespace selection_test
