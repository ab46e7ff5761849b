// The contact REPORT step over a generated office, printing to a file from
// the sort file of a selection by state: a report with one break (the
// state) and a subtotal of the budget, every contact a line; and a plain
// listing of the same selection. Beside each, the sqlite3 command writes
// the same listing (for the first with a GROUP BY of the same columns per
// state, in the same order) to a file, on the same data in an indexed
// SQLite table. Each run is its own process, so its
// time and peak memory are its own; printed for 10,000 and 100,000
// contacts, five runs of each side.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_office.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "reports/contact_report.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/step_dispatcher.h"

namespace {

// Everything but the contacts, written by the sample builder.
const char* const kOffice = R"(
databases: [{name: BENCH, data_dir: ""}]
dictionaries:
  - contact:
      fields: [{name: Budget, type: N}]
countries:
  - {code: US, name: United States, template: ["[33] [35]", "[22]", "[23]", "[26], [27] [28]", "", "", "", ""]}
printers:
  - {code: TEXT, description: "Plain text", type: " ", strings: {0: "\f", 1: "\r\n"}}
page_forms:
  - {code: PLAIN, description: "Plain", labels_across: 1, lines_per_page: 66, width: 80, single_sheets: Y, check_form: N}
reports:
  - code: STATES
    title: "Contacts by state"
    form: PLAIN
    layout: |
      [HEADER]
      Contacts by state           Page [2]
      [SUBHEAD1 27]
      State [27]
      [CONTACT]
      [35]   [33] [26]       [57]
      [SUBTOTAL1 27]
      Total [27]      [3]    [57]
      [TOTAL]
      All             [3]    [57]
      [END]
  - code: LIST
    title: "Contacts"
    form: PLAIN
    layout: |
      [CONTACT]
      [35]   [33] [26]       [57]
      [END]
)";

// Our files and the peer's database, from the same generated contacts.
bool build_office(const std::string& dir, int count) {
    if (!start_office(kOffice, dir)) return false;
    int contacts = 0;
    open_file(&contacts, "P1.DAT", kModeNormal);
    sqlite3* db = open_peer(peer_contact_table("budget REAL").c_str());
    sqlite3_stmt* add = nullptr;
    sqlite3_prepare_v2(db, peer_contact_insert(1).c_str(), -1, &add, nullptr);
    Random r{1994};
    ContactRecord c;
    for (int i = 0; i < count; ++i) {
        const OfficeContact o = draw_contact(r, i);
        fill_contact(c, o);
        write_record(contacts, o.id, &c);
        add_peer_contact(add, c, o.budget);
    }
    sqlite3_finalize(add);
    sqlite3_exec(db, "CREATE UNIQUE INDEX contacts_id ON contacts(id); CREATE INDEX contacts_state ON contacts(state, id);"
                 " COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    close_all_files();
    return true;
}

TaskListHeader by_state() {
    TaskListHeader h;
    std::memset(&h, 0, sizeof h);
    h.length = sizeof h;
    put(h.name, sizeof h.name, "BENCH");
    put(h.next_list, sizeof h.next_list, "");
    h.selection_kind = 'A';
    h.sort_fields[0] = 27;
    h.sort_descending[0] = ' ';
    h.start_key.start_test = kStartGE;
    h.start_key.key_number = '0';
    return h;
}

void start_run(FieldDictionary& dictionary) {
    start_bench_run();
    load_field_dictionary(dictionary, "DDB.SYS");
}

// The selection by state: the sort file the report walks (not timed).
int select_by_state(const std::string& dir) {
    std::filesystem::current_path(dir);
    auto dictionary = std::make_unique<FieldDictionary>();
    start_run(*dictionary);
    int tasks = 0;
    open_file(&tasks, "P7.DAT", kModeNormal);
    TaskListHeader h = by_state();
    char path[kPathSize + 1];
    build_sort_file_path(path);
    delete_sort_file(path);
    const int result = select_contacts(tasks, h, path, *dictionary, nullptr, 0);
    close_all_files();
    return result;
}

// Our report `code`, in this (child) process, the step of a list walking
// the selection by state.
int run_ours(const std::string& dir, const char* code) {
    std::filesystem::current_path(dir);
    auto dictionary = std::make_unique<FieldDictionary>();
    start_run(*dictionary);
    int tasks = 0;
    open_file(&tasks, "P7.DAT", kModeNormal);
    TaskListHeader h = by_state();
    char path[kPathSize + 1];
    build_sort_file_path(path);
    auto params = std::make_unique<OutputStepParams>();
    params->output_device = 'F';
    put(params->printer_code, sizeof params->printer_code, "TEXT");
    put(params->output_file, sizeof params->output_file, "OURS.TXT");
    params->copies = 1;
    std::memset(params->activity_formula, ' ', sizeof params->activity_formula);
    // The compiler reads the whole width of a stored formula.
    char blank[kFormulaSize];
    std::memset(blank, ' ', sizeof blank);
    CompiledCondition formula{};
    compile_selection_formula(blank, formula);
    BenchStepCall s("REPORT", code, tasks, path, dictionary.get(), &h, params.get(), &formula);
    const StepOutcome outcome = run_contact_report(s.call);
    close_all_files();
    return outcome == StepOutcome::kDone ? 0 : 3;
}

// The peer's grouped listing: every contact, and per state the count and
// the sum of the budgets (GROUP BY), in the report's order.
const char* const kGroupedSql =
    "SELECT state, last, first, city, budget FROM ("
    " SELECT state, 0 AS part, id, last, first, city, budget FROM contacts"
    " UNION ALL"
    " SELECT state, 1, '', 'Total', '', count(*), sum(budget) FROM contacts GROUP BY state"
    " UNION ALL"
    " SELECT '~', 2, '', 'All', '', count(*), sum(budget) FROM contacts)"
    " ORDER BY state, part, id;";
// The peer's plain listing of the same selection.
const char* const kListSql = "SELECT last, first, city, budget FROM contacts ORDER BY state, id;";

struct Case {
    const char* label;
    const char* code;
    const char* sql;
};
const Case kCases[] = {
    {"break and subtotal", "STATES", kGroupedSql},
    {"REPORT step listing", "LIST", kListSql},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2], argv[3]);
    std::vector<int> sizes;
    if (!contact_counts(argc, argv, "report_bench", sizes)) return 2;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    print_sample_header("report (ms, x: ours/sqlite)");
    for (int count : sizes) {
        const std::string dir = office_dir("report", count);
        if (!build_office(dir, count) || select_by_state(dir) != 0) {
            std::printf("%-9d the office could not be built\n", count);
            continue;
        }
        for (const Case& c : kCases) {
            Sampled ours, peer;
            for (int run = 0; run < kSamples; ++run) {   // alternating, so both meet the same load
                ours.runs.push_back(run_process({self, "--ours", dir, c.code}));
                peer.runs.push_back(run_process({"/usr/bin/sqlite3", dir + "/peer.db", c.sql}, dir + "/PEER.TXT"));
            }
            print_samples(count, c.label, ours, peer,
                          "  (" + std::to_string(file_size(dir + "/OURS.TXT")) + " B, sqlite3 " +
                              std::to_string(file_size(dir + "/PEER.TXT")) + " B)");
        }
        leave_office(dir);
    }
    return 0;
}
