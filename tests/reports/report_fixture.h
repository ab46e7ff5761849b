// The office the report-writer tests print from: a few contacts with
// activities and a company, built by the sample builder with the test's
// own reports added; the messages the report shows are recorded, and a
// report is printed to a file whose bytes the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/settings/run_settings.h"
#include "platform/clock/clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "reports/contact_report.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/step_dispatcher.h"
#include "tasks/selection/selection_iterator.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/records/task_list_records.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"
#include "tools/sampledb/sampledb.h"

namespace report_test {

// Contact fields: 22 company, 26 city, 27 state, 33 first, 35 last, 50
// country, 57 Budget (numeric), 58 Since (date), 59 Region (coded, table I).
constexpr int kBudget = 57, kSince = 58, kRegion = 59;

inline const char kOffice[] = R"(
databases: [{name: DEMO, data_dir: DEMO}]
database_settings:
  - database: DEMO
    company_file: Y
    contact_keys:
      - {name: Record Number, field: 21}
      - {name: Last Name, field: 35}
      - {name: Company Name, field: 22}
      - {name: Zip Code, field: 28}
    company_number_key: {name: Company Number, field: 56}
    company_keys:
      - {name: Company Number, field: 21}
      - {name: Company Name, field: 22}
      - {name: Zip Code, field: 28}
dictionaries:
  - contact:
      fields:
        - {name: Budget, type: N}
        - {name: Since, type: D}
        - {name: Region, type: A, length: 3, code_table: I}
    company:
      fields:
        - {name: Industry, type: A, length: 3, code_table: I}
        - {name: Since, type: D}
codes:
  "0": [[CAL, Phone call], [QUO, Quotation], [MTG, Meeting]]
  "3": [[ME, Maine], [MA, Massachusetts]]
  "I": [[NE, New England], [CA, Canada]]
reps:
  - {code: JDS, name: Janet Sorensen, title: Account Manager, phone: "2075550110", company: Harbourside,
     address: [14 Commercial Street, "Portland, ME", ""]}
countries:
  - {code: US, name: United States, template: ["[33] [35]", "[22]", "[23]", "[26], [27] [28]", "", "", "", ""]}
printers:
  - {code: TEXT, description: "Plain text", type: " ", strings: {0: "\f", 1: "\r\n"}}
page_forms:
  - {code: PLAIN, description: "Plain", labels_across: 1, lines_per_page: 66, width: 80, single_sheets: Y, check_form: N}
  - {code: SHORT, description: "Short", labels_across: 1, lines_per_page: 5, width: 40, single_sheets: Y, check_form: N}
  - {code: LABEL3, description: "Labels", labels_across: 3, lines_per_page: 3, width: 12, single_sheets: Y, check_form: N}
  - {code: TEST4, description: "Test", labels_across: 1, lines_per_page: 4, width: 6, single_sheets: Y, check_form: Y}
  - {code: NOLINE, description: "Broken", labels_across: 1, lines_per_page: 0, width: 6, single_sheets: Y, check_form: N}
companies:
  - {number: "1", name: Casco Marine, city: Portland, state: ME, zip: "04101", owner: "JDS ", fields: {Industry: NE}}
contacts:
  - number: "1"
    first: Ann
    last: Adams
    company: "1"
    phone: "2075550111"
    city: Portland
    state: ME
    zip: "04101"
    owner: "JDS "
    fields: {Budget: "2000", Since: "19900105", Region: NE}
    activities:
      - {date: "19940301", code: CAL, rep: JDS, notes: ["Called about paper", "", "Will order in May"]}
      - {date: "19940310", code: QUO, amount: 500, rep: JDS}
  - number: "2"
    first: Bob
    last: Baker
    city: Bangor
    state: ME
    owner: "JDS "
    fields: {Budget: "300.5", Since: "19950101", Region: CA}
    activities:
      - {date: "19940215", code: MTG, amount: 25, rep: JDS}
  - number: "3"
    first: Cy
    last: Carter
    city: Boston
    state: MA
    owner: "JDS "
    fields: {Budget: "70", Region: XX}
)";

using Shown = ShownMessage;
// A reference to the recorder's own list, not a copy: clearing it in a test clears what the
// recorder holds.
inline std::vector<ShownMessage>& g_shown = recorded_messages();
inline std::deque<uint16_t>& g_answers = queued_answers();

// How a test prints: the selection, the output and the step's options.
struct Print {
    // The first of each pair is the field number, the second the mark stored in the list's
    // sort_descending entry for it.
    std::vector<std::pair<int, char>> sort;   // sort fields; none: walk P1.DAT itself
    int copies = 1;
    char order = ' ';
    std::string formula;
    std::vector<ConditionLine> conditions;
    char device = 'F';
    // A name inside the test's temporary directory; print() reads the result back from there.
    std::string file = "OUT.TXT";
    std::string printer = "TEXT";
    bool attended = false;
    StepHandler handler = run_contact_report;   // or a company list's step
    bool company = false;                       // the list selects companies
    std::function<void(OutputStepParams&)> more; // the rest of the parameter record
};

class ReportOffice : public ::testing::Test {
protected:
    // A fixture with an office of its own overrides this and calls build() or build_from() itself,
    // which saves building the base office first.
    void SetUp() override { build(""); }
    void TearDown() override {
        stop_recording_messages();
        set_epoch_source(nullptr);
        // Files are closed here because the members, and with them the temporary directory, are
        // destroyed only after TearDown.
        close_all_files();
    }
    // The office with the test's own sections (reports, more records) added.
    void build(const std::string& more) { build_from(std::string(kOffice) + "\n---\n" + more); }
    // Can run more than once in a test, so it first drops what an earlier office left: open files,
    // settings and the remembered country format. Its ASSERT lines leave only this function on
    // failure; the calling test goes on.
    void build_from(const std::string& yaml) {
        close_all_files();
        reset_run_settings();
        forget_country_format();
        std::vector<std::string> errors;
        ASSERT_EQ(sampledb::build(yaml, dir_.path(), &errors), 0) << (errors.empty() ? "" : errors.front());
        init_file_table();
        RunSettings& rs = run_settings();
        for (char* d : {rs.data_dir, rs.activity_dir, rs.definitions_dir}) std::strcpy(d, "DEMO");
        // The code and the database name are fixed-width, blank-padded fields, so they are copied
        // by length and not as strings.
        std::memcpy(rs.user_code, "ANN ", 4);
        std::memcpy(rs.database_name, "DEMO      ", 10);
        rs.company_file_in_use = 'Y';
        rs.current_key_setup.key_count = 2;
        ASSERT_EQ(load_field_dictionary(contacts_, "DDB.SYS"), 0);
        ASSERT_EQ(load_company_dictionary(companies_), 0);
        // The task list file stays open for the whole test; print() hands its handle to the
        // selection and to the step. close_all_files() ends it.
        ASSERT_EQ(open_file(&tasks_, "DEMO\\P7.DAT", kModeNormal), 0);
        build_sort_file_path(sort_path_);
        start_recording_messages();
        // The clock stands at 3 March 1995, so output that shows today's date is the same on every
        // run.
        fix_time_of_day(1995, 3, 3);
        // A test that needs key presses loads its own script after this one.
        ASSERT_TRUE(keyboard_use_script(""));
    }

    // Prints report `code` and returns the file's bytes.
    std::string print(const char* code, const Print& how = Print()) {
        TaskListHeader h;
        // Numbers start at zero and text fields are blank-filled one by one, since the records pad
        // text with blanks.
        std::memset(&h, 0, sizeof h);
        h.length = sizeof h;
        std::memcpy(h.name, "REPORTS   ", 10);
        std::memset(h.next_list, ' ', sizeof h.next_list);
        h.selection_kind = 'A';
        h.start_key.start_test = kStartGE;
        h.start_key.key_number = '0';
        // The count is not checked; a test must not name more sort fields than the header has room
        // for.
        for (size_t i = 0; i < how.sort.size(); ++i) {
            h.sort_fields[i] = static_cast<uint16_t>(how.sort[i].first);
            h.sort_descending[i] = how.sort[i].second;
        }
        // Stays empty without sort fields, and the step then walks the contact file itself.
        // Otherwise it points to the member array, which the selection call has filled with the
        // sorted list.
        const char* sort_path = "";
        if (!how.sort.empty()) {
            if (how.company) EXPECT_EQ(select_companies(tasks_, h, sort_path_, companies_, 0), 0);
            else EXPECT_EQ(select_contacts(tasks_, h, sort_path_, contacts_, &companies_, 0), 0);
            sort_path = sort_path_;
        }
        OutputStepParams params;
        std::memset(&params, 0, sizeof params);
        params.activity_order = how.order;
        params.output_device = how.device;
        std::memset(params.printer_code, ' ', 6);
        // The code is cut to its six characters. The file name and the formula below are copied
        // whole, so they must fit their fields.
        std::memcpy(params.printer_code, how.printer.data(), std::min<size_t>(how.printer.size(), 6));
        std::memset(params.output_file, ' ', sizeof params.output_file);
        std::memcpy(params.output_file, how.file.data(), how.file.size());
        params.copies = static_cast<uint16_t>(how.copies);
        std::memset(params.activity_formula, ' ', sizeof params.activity_formula);
        std::memcpy(params.activity_formula, how.formula.data(), how.formula.size());
        for (size_t i = 0; i < how.conditions.size(); ++i) params.conditions[i] = how.conditions[i];
        // Runs after the standard values are set, so it can replace them, and before the formula
        // is compiled. A company listing uses it to fill its own view of the same record.
        if (how.more) how.more(params);
        CompiledCondition formula{};
        // One byte longer than the field and zero-filled, so the blank-padded formula gets the
        // closing zero byte that the field lacks.
        char text[sizeof params.activity_formula + 1] = {};
        // Taken from the parameters and not from the test's options, so a formula changed by the
        // hook above is the one compiled.
        std::memcpy(text, params.activity_formula, sizeof params.activity_formula);
        EXPECT_EQ(compile_selection_formula(text, formula), 0);
        TaskStep step;
        std::memcpy(step.type_name, "REPORT    ", 10);
        std::memset(step.parameter, ' ', 6);
        // The parameter field is six characters wide and the code is not cut, so a longer code
        // would write past it.
        std::memcpy(step.parameter, code, std::strlen(code));
        // Cleared for each print, so a second report in the same test does not continue from the
        // first one's restart data.
        std::memset(&restart_, 0, sizeof restart_);
        restart_.length = sizeof restart_;
        std::memcpy(restart_.name, "REPORTS   RS01", 14);
        TaskRunContext context;
        context.task_handle = tasks_;
        context.sort_path = sort_path;
        context.restart = &restart_;
        context.restart_key = "REPORTS   RS01";
        context.contacts = &contacts_;
        context.companies = &companies_;
        context.ask = how.attended ? 1 : 0;
        context.header = &h;
        StepCall call;
        call.context = &context;
        call.step = &step;
        call.output = &params;
        call.formula = &formula;
        // Only contact lists can run by activity, and whether one does is read from the sort
        // fields set above. Company lists go by record.
        call.order = !how.company && is_activity_sorted(h) ? SortOrder::kByActivity : SortOrder::kByRecord;
        call.side = how.company ? ListSide::kCompanies : ListSide::kContacts;
        context.side = call.side;
        outcome_ = how.handler(call);
        // Reads the named file even when the step printed to another device; such a test ignores
        // the result and looks at the device's own file.
        return read_file(dir_.file(how.file));
    }

    // Builds one selection condition. The test needs at least two characters, as two are copied
    // unconditionally; the value is blank-padded and cut to the field's size.
    static ConditionLine line(int field, const char* test, const std::string& value) {
        ConditionLine l{};
        l.field_number = static_cast<int16_t>(field);
        std::memcpy(l.test, test, 2);
        std::memset(l.value, ' ', sizeof l.value);
        std::memcpy(l.value, value.data(), std::min(value.size(), sizeof l.value));
        return l;
    }

    // Keeps the order in which the messages appeared, and repeats as well, so a comparison also
    // checks how many there were.
    std::vector<int> shown_numbers() const {
        std::vector<int> n;
        for (const Shown& s : g_shown) n.push_back(s.number);
        return n;
    }

    // Declared first and therefore destroyed last, after the members that were filled from its
    // files.
    TempDir dir_;
    FieldDictionary contacts_{};
    FieldDictionary companies_{};
    int tasks_ = 0;
    char sort_path_[kPathSize + 1] = {};
    TaskRestart restart_{};
    // Starts as failed, so a test whose step never ran cannot read it as done.
    StepOutcome outcome_ = StepOutcome::kFailed;
};

// A report section with one layout on form `form`.
inline std::string report(const char* code, const char* form, const std::string& layout,
                          const std::string& extra = "") {
    std::string indented;
    size_t from = 0;
    // An empty layout still gives one line. A closing line end leaves from equal to the size,
    // where substr returns an empty string, so one indented blank line is added; the loop leaves
    // through the break.
    while (from <= layout.size()) {
        const size_t end = layout.find('\n', from);
        // Six blanks put the line below the "layout: |" key, which has four, so the block keeps
        // the layout's own indentation. "A\n  B" becomes A after six blanks and B after eight.
        indented += "      " + layout.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\n";
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // The extra text goes in between form and layout unchanged, so it must bring its own four
    // blanks and line end, as in "    company: true\n".
    return std::string("reports:\n  - code: ") + code + "\n    form: " + form + "\n" + extra + "    layout: |\n" +
           indented;
}

// The printed lines with CR LF turned into \n (form feeds stay).
inline std::string lines(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays and shows up in the
        // comparison. The bound is tested first, so a CR as the last byte reads nothing beyond the
        // text.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

}  // namespace report_test
