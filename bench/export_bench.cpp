// The contact EXPORT step over a generated office of contacts with five
// activities each, to an ACD file, walking the contact file itself;
// beside it the sqlite3 command writes the same contacts and activities
// as CSV (.mode csv, .once) from the same data in an indexed SQLite
// database. Each run is its own process, so its time and peak memory are
// its own; printed for 10,000 and 100,000 contacts, three runs each. Our
// step also stamps every contact with the export date, which the peer
// does not.
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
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
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tasks/selection/condition_records.h"
#include "tasks/step_type.h"
#include "tools/sampledb/sampledb.h"
#include "transfer/contact_export_step.h"

namespace {

constexpr int kRuns = 3;
constexpr int kActivities = 5;

// Everything but the contacts and activities, written by the sample builder.
const char* const kOffice = R"(
databases: [{name: BENCH, data_dir: ""}]
dictionaries:
  - contact:
      fields: [{name: Budget, type: N}]
exports:
  - code: BENCH
    file: OURS.ACD
    format: ACD
    activities: true
    fields: [21, 35, 33, 26, 27, 57]
    tags: {record: C, activity: A, end: E}
)";

const char* const kStates[] = {"ME", "MA", "NH", "VT", "NS", "CT", "RI", "NY"};
const char* const kCities[] = {"Portland", "Bangor", "Augusta", "Boston", "Concord", "Halifax", "Burlington"};
const char* const kNames[] = {"Adams", "Baker", "Carter", "Dawson", "Ellis", "Foster", "Grant", "Hughes",
                              "Irving", "Jensen", "Keller", "Lawson", "Morgan", "Nolan", "Okafor", "Parker"};
const char* const kFirst[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};
const char* const kCodes[] = {"CAL", "MTG", "LTS", "QUO", "ORD"};

void put(char* field, size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Our files and the peer's database, from the same generated records.
bool build_office(const std::string& dir, int count) {
    std::filesystem::remove_all(dir);
    std::vector<std::string> errors;
    if (sampledb::build(kOffice, dir, &errors) != 0) {
        std::fprintf(stderr, "office: %s\n", errors.empty() ? "" : errors.front().c_str());
        return false;
    }
    std::filesystem::current_path(dir);
    init_file_table();
    int contacts = 0, activities = 0;
    open_file(&contacts, "P1.DAT", kModeNormal);
    open_file(&activities, "P4.DAT", kModeNormal);
    sqlite3* db = nullptr;
    sqlite3_open("peer.db", &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN;"
                 "CREATE TABLE contacts(id TEXT PRIMARY KEY, last TEXT, first TEXT, city TEXT, state TEXT,"
                 " budget REAL);"
                 "CREATE TABLE activities(id TEXT, date TEXT, code TEXT, follow_date TEXT, follow_code TEXT,"
                 " amount REAL, rep TEXT, done_on TEXT, done_by TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* act = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO contacts VALUES(?,?,?,?,?,?)", -1, &add, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO activities VALUES(?,?,?,'','',?,'JDS','','')", -1, &act, nullptr);
    Random r{1994};
    auto c = std::make_unique<ContactRecord>();
    auto a = std::make_unique<ActivityRecord>();
    for (int i = 0; i < count; ++i) {
        std::memset(c.get(), ' ', kContactFixedLength + 8);
        c->length = kContactFixedLength + 8;
        char id[11];
        std::snprintf(id, sizeof id, "%10d", i + 1);
        std::memcpy(c->record_number, id, 10);
        const std::string last = std::string(kNames[r.below(16)]) + static_cast<char>('a' + r.below(26));
        const std::string first = kFirst[r.below(8)];
        const std::string city = kCities[r.below(7)];
        const std::string state = kStates[r.below(8)];
        const double budget = r.below(100000);
        put(c->last_name, sizeof c->last_name, last);
        put(c->first_name, sizeof c->first_name, first);
        put(c->address_block.city, sizeof c->address_block.city, city);
        put(c->address_block.state, sizeof c->address_block.state, state);
        put(c->country, sizeof c->country, "US");
        c->remote_changed = 'N';
        std::memcpy(c->dictionary_fields, &budget, sizeof budget);
        write_record(contacts, id, c.get());
        const std::string texts[] = {id, last, first, city, state};
        for (int k = 0; k < 5; ++k) sqlite3_bind_text(add, k + 1, texts[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(add, 6, budget);
        sqlite3_step(add);
        sqlite3_reset(add);
        for (int n = 0; n < kActivities; ++n) {
            std::memset(a.get(), ' ', kActivityFixedLength);
            std::memset(a->notes, 0, sizeof a->notes);
            std::memcpy(a->record_number, id, 10);
            char date[9];
            std::snprintf(date, sizeof date, "1994%02d%02d", 1 + n * 2, 1 + r.below(28));
            std::memcpy(a->activity_date, date, 8);
            a->sequence = 0;
            const char* code = kCodes[r.below(5)];
            std::memcpy(a->activity_code, code, 3);
            std::memcpy(a->account_rep, "JDS", 3);
            a->amount = r.below(5000);
            write_activity(activities, *a);
            sqlite3_bind_text(act, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(act, 2, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(act, 3, code, -1, SQLITE_STATIC);
            sqlite3_bind_double(act, 4, a->amount);
            sqlite3_step(act);
            sqlite3_reset(act);
        }
    }
    sqlite3_finalize(add);
    sqlite3_finalize(act);
    sqlite3_exec(db, "CREATE INDEX activities_id ON activities(id, date); COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    close_all_files();
    return true;
}

// Our EXPORT step, in this (child) process, walking the contact file.
int run_ours(const std::string& dir) {
    std::filesystem::current_path(dir);
    keyboard_use_script("");
    init_file_table();
    reset_run_settings();
    std::memcpy(run_settings().user_code, "BEN ", 4);
    run_settings().company_file_in_use = 'N';
    run_settings().current_key_setup.key_count = 1;
    auto dictionary = std::make_unique<FieldDictionary>();
    load_field_dictionary(*dictionary, "DDB.SYS");
    int tasks = 0;
    open_file(&tasks, "P7.DAT", kModeNormal);
    TaskListHeader h;
    std::memset(&h, 0, sizeof h);
    h.length = sizeof h;
    put(h.name, sizeof h.name, "BENCH");
    h.selection_kind = 'A';
    h.start_key.start_test = kStartGE;
    h.start_key.key_number = static_cast<char>(kNoSortFileMarker);
    auto params = std::make_unique<OutputStepParams>();
    CompiledCondition formula{};
    formula.code[0] = kCodeEnd;   // every activity
    TaskStep step;
    put(step.type_name, sizeof step.type_name, "EXPORT");
    put(step.parameter, sizeof step.parameter, "BENCH");
    TaskRestart restart{};
    restart.length = sizeof restart;
    std::memcpy(restart.name, "BENCH     RS01", 14);
    TaskRunContext context;
    context.restart_key = "BENCH     RS01";
    context.task_handle = tasks;
    context.sort_path = "";
    context.restart = &restart;
    context.contacts = dictionary.get();
    context.header = &h;
    StepCall call;
    call.context = &context;
    call.step = &step;
    call.output = params.get();
    call.formula = &formula;
    const StepOutcome outcome = run_contact_export(call);
    close_all_files();
    return outcome == StepOutcome::kDone ? 0 : 3;
}

// The same contacts, each followed by its activities, as CSV.
const char* const kPeerSql =
    "SELECT kind, id, a, b, c, d, e, f, g, h FROM ("
    " SELECT 'C' AS kind, id, last AS a, first AS b, city AS c, state AS d, budget AS e, NULL AS f, NULL AS g,"
    "  NULL AS h, '' AS date FROM contacts"
    " UNION ALL"
    " SELECT 'A', id, date, code, follow_date, follow_code, amount, rep, done_on, done_by, date FROM activities)"
    " ORDER BY id, kind DESC, date;";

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
    if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2]);
    std::vector<int> sizes = {10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) {
            const int count = contact_count(argv[i]);
            if (count <= 0) {
                std::fprintf(stderr, "usage: export_bench [CONTACTS...]  (each a count of contacts above 0)\n");
                return 2;
            }
            sizes.push_back(count);
        }
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string base =
        (std::filesystem::temp_directory_path() / ("pellmark-export-" + std::to_string(getpid()))).string();
    std::printf("%-9s %-4s %10s %10s %6s %10s %10s %10s %10s\n", "contacts", "run", "ours ms", "sqlite3 ms", "ratio",
                "ours KB", "sqlite3 KB", "ours B", "sqlite3 B");
    for (int count : sizes) {
        const std::string dir = base + "-" + std::to_string(count);
        if (!build_office(dir, count)) {
            std::printf("%-9d the office could not be built\n", count);
            continue;
        }
        for (int run = 1; run <= kRuns; ++run) {
            const Outcome ours = run_process({self, "--ours", dir});
            const Outcome peer = run_process({"/usr/bin/sqlite3", dir + "/peer.db", "-cmd", ".mode csv", "-cmd",
                                              ".once " + dir + "/PEER.CSV", kPeerSql});
            std::printf("%-9d %-4d %10.0f %10.0f %6.2f %10ld %10ld %10ld %10ld%s\n", count, run, ours.ms, peer.ms,
                        ours.ms / peer.ms, ours.peak_kb, peer.peak_kb, file_size(dir + "/OURS.ACD"),
                        file_size(dir + "/PEER.CSV"), ours.status == 0 && peer.status == 0 ? "" : "  (a run failed)");
        }
        std::filesystem::current_path("/");
        if (!std::getenv("KEEP_BENCH_DIR")) std::filesystem::remove_all(dir);
    }
    return 0;
}
