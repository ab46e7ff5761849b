// The contact REPORT step over a generated office, printing to a file from
// the sort file of a selection by state: a report with one break (the
// state) and a subtotal of the budget, every contact a line; and a plain
// listing of the same selection. Beside each, the sqlite3 command writes
// the same listing (for the first with a GROUP BY of the same columns per
// state, in the same order) to a file, on the same data in an indexed
// SQLite table. Each run is its own process, so its
// time and peak memory are its own; printed for 10,000 and 100,000
// contacts, three runs each.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "reports/contact_report.h"
#include "tasks/selection/condition_compiler.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/step_dispatcher.h"
#include "tools/sampledb/sampledb.h"

namespace {

constexpr int kRuns = 3;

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

const char* const kStates[] = {"ME", "MA", "NH", "VT", "NS", "CT", "RI", "NY"};
const char* const kCities[] = {"Portland", "Bangor", "Augusta", "Boston", "Concord", "Halifax", "Burlington"};
const char* const kNames[] = {"Adams", "Baker", "Carter", "Dawson", "Ellis", "Foster", "Grant", "Hughes",
                              "Irving", "Jensen", "Keller", "Lawson", "Morgan", "Nolan", "Okafor", "Parker"};
const char* const kFirst[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};

void put(char* field, size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Our files and the peer's database, from the same generated contacts.
bool build_office(const std::string& dir, int count) {
    std::filesystem::remove_all(dir);
    std::vector<std::string> errors;
    if (sampledb::build(kOffice, dir, &errors) != 0) {
        std::fprintf(stderr, "office: %s\n", errors.empty() ? "" : errors.front().c_str());
        return false;
    }
    std::filesystem::current_path(dir);
    init_file_table();
    int contacts = 0;
    open_file(&contacts, "P1.DAT", kModeNormal);
    sqlite3* db = nullptr;
    sqlite3_open("peer.db", &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN;"
                 "CREATE TABLE contacts(id TEXT PRIMARY KEY, last TEXT, first TEXT, city TEXT, state TEXT,"
                 " budget REAL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* add = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO contacts VALUES(?,?,?,?,?,?)", -1, &add, nullptr);
    Random r{1994};
    ContactRecord c;
    for (int i = 0; i < count; ++i) {
        std::memset(&c, ' ', kContactFixedLength + 8);
        c.length = kContactFixedLength + 8;
        char id[11];
        std::snprintf(id, sizeof id, "%10d", i + 1);
        std::memcpy(c.record_number, id, 10);
        const std::string last = std::string(kNames[r.below(16)]) + static_cast<char>('a' + r.below(26));
        const std::string first = kFirst[r.below(8)];
        const std::string city = kCities[r.below(7)];
        const std::string state = kStates[r.below(8)];
        const double budget = r.below(100000);
        put(c.last_name, sizeof c.last_name, last);
        put(c.first_name, sizeof c.first_name, first);
        put(c.address_block.city, sizeof c.address_block.city, city);
        put(c.address_block.state, sizeof c.address_block.state, state);
        put(c.country, sizeof c.country, "US");
        std::memcpy(c.dictionary_fields, &budget, sizeof budget);
        write_record(contacts, id, &c);
        const std::string texts[] = {id, last, first, city, state};
        for (int k = 0; k < 5; ++k) sqlite3_bind_text(add, k + 1, texts[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(add, 6, budget);
        sqlite3_step(add);
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    sqlite3_exec(db, "CREATE INDEX contacts_state ON contacts(state, id); COMMIT;", nullptr, nullptr, nullptr);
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
    keyboard_use_script("");
    init_file_table();
    reset_run_settings();
    std::memcpy(run_settings().user_code, "BEN ", 4);
    run_settings().company_file_in_use = 'N';
    run_settings().current_key_setup.key_count = 1;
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
    CompiledCondition formula{};
    compile_selection_formula("", formula);
    TaskStep step;
    put(step.type_name, sizeof step.type_name, "REPORT");
    put(step.parameter, sizeof step.parameter, code);
    TaskRestart restart{};
    restart.length = sizeof restart;
    std::memcpy(restart.name, "BENCH     RS01", 14);
    TaskRunContext context;
    context.restart_key = "BENCH     RS01";
    context.task_handle = tasks;
    context.sort_path = path;
    context.restart = &restart;
    context.contacts = dictionary.get();
    context.header = &h;
    StepCall call;
    call.context = &context;
    call.step = &step;
    call.output = params.get();
    call.formula = &formula;
    const StepOutcome outcome = run_contact_report(call);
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

long file_size(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long>(n);
}

// A count of contacts given on the command line: all digits, above 0 and
// within an int; 0 for anything else.
int contact_count(const char* text) {
    if (*text < '0' || *text > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n <= 0 || n > INT_MAX) return 0;
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2], argv[3]);
    std::vector<int> sizes = {10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) {
            const int count = contact_count(argv[i]);
            if (count <= 0) {
                std::fprintf(stderr, "usage: report_bench [CONTACTS...]  (each a count of contacts above 0)\n");
                return 2;
            }
            sizes.push_back(count);
        }
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string base = (std::filesystem::temp_directory_path() / ("pellmark-report-" + std::to_string(getpid()))).string();
    std::printf("%-9s %-20s %-4s %10s %10s %6s %10s %10s %10s %10s\n", "contacts", "report", "run", "ours ms",
                "sqlite3 ms", "ratio", "ours KB", "sqlite3 KB", "ours B", "sqlite3 B");
    for (int count : sizes) {
        const std::string dir = base + "-" + std::to_string(count);
        if (!build_office(dir, count) || select_by_state(dir) != 0) {
            std::printf("%-9d the office could not be built\n", count);
            continue;
        }
        for (const Case& c : kCases) {
            for (int run = 1; run <= kRuns; ++run) {
                const Outcome ours = run_process({self, "--ours", dir, c.code});
                const Outcome peer = run_process({"/usr/bin/sqlite3", dir + "/peer.db", c.sql}, dir + "/PEER.TXT");
                std::printf("%-9d %-20s %-4d %10.0f %10.0f %6.2f %10ld %10ld %10ld %10ld%s\n", count, c.label, run,
                            ours.ms, peer.ms, ours.ms / peer.ms, ours.peak_kb, peer.peak_kb,
                            file_size(dir + "/OURS.TXT"), file_size(dir + "/PEER.TXT"),
                            ours.status == 0 && peer.status == 0 ? "" : "  (a run failed)");
            }
        }
        std::filesystem::current_path("/");
        if (!std::getenv("KEEP_BENCH_DIR")) std::filesystem::remove_all(dir);
    }
    return 0;
}
