// The contact EXPORT step over a generated office of contacts with five
// activities each, to an ACD file, walking the contact file itself;
// beside it the sqlite3 command writes the same contacts and activities
// as CSV (.mode csv, .once) from the same data in an indexed SQLite
// database. Each run is its own process, so its time and peak memory are
// its own; printed for 10,000 and 100,000 contacts, five runs of each side. Our
// step also stamps every contact with the export date, which the peer
// does not.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_office.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "lib/records/record_io.h"
#include "tasks/records/condition_records.h"
#include "tasks/step_type.h"
#include "transfer/contact_export_step.h"

namespace {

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

const char* const kCodes[] = {"CAL", "MTG", "LTS", "QUO", "ORD"};

// Our files and the peer's database, from the same generated records.
bool build_office(const std::string& dir, int count) {
    if (!start_office(kOffice, dir)) return false;
    int contacts = 0, activities = 0;
    open_file(&contacts, "P1.DAT", kModeNormal);
    open_file(&activities, "P4.DAT", kModeNormal);
    sqlite3* db = open_peer((peer_contact_table("budget REAL") +
                             "CREATE TABLE activities(id TEXT, date TEXT, code TEXT, follow_date TEXT, follow_code TEXT,"
        " amount REAL, rep TEXT, done_on TEXT, done_by TEXT);").c_str());
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* act = nullptr;
    sqlite3_prepare_v2(db, peer_contact_insert(1).c_str(), -1, &add, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO activities VALUES(?,?,?,'','',?,'JDS','','')", -1, &act, nullptr);
    Random r{1994};
    auto c = std::make_unique<ContactRecord>();
    auto a = std::make_unique<ActivityRecord>();
    for (int i = 0; i < count; ++i) {
        const OfficeContact o = draw_contact(r, i);
        const char* id = o.id;
        fill_contact(*c, o);
        c->remote_changed = 'N';
        write_record(contacts, id, c.get());
        add_peer_contact(add, *c, o.budget);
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
    sqlite3_exec(db, "CREATE UNIQUE INDEX contacts_id ON contacts(id); CREATE INDEX activities_id ON activities(id, date); COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    close_all_files();
    return true;
}

// Our EXPORT step, in this (child) process, walking the contact file.
int run_ours(const std::string& dir) {
    std::filesystem::current_path(dir);
    start_bench_run();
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
    BenchStepCall s("EXPORT", "BENCH", tasks, "", dictionary.get(), &h, params.get(), &formula);
    const StepOutcome outcome = run_contact_export(s.call);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2]);
    std::vector<int> sizes;
    if (!contact_counts(argc, argv, "export_bench", sizes)) return 2;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    print_sample_header("export (ms, x: ours/sqlite)");
    for (int count : sizes) {
        const std::string dir = office_dir("export", count);
        if (!build_office(dir, count)) {
            std::printf("%-9d the office could not be built\n", count);
            continue;
        }
        Sampled ours, peer;
        for (int run = 0; run < kSamples; ++run) {
            ours.runs.push_back(run_process({self, "--ours", dir}));
            peer.runs.push_back(run_process({"/usr/bin/sqlite3", dir + "/peer.db", "-cmd", ".mode csv", "-cmd",
                                             ".once " + dir + "/PEER.CSV", kPeerSql}));
        }
        print_samples(count, "EXPORT with activities", ours, peer,
                      "  (" + std::to_string(file_size(dir + "/OURS.ACD")) + " B, sqlite3 " +
                          std::to_string(file_size(dir + "/PEER.CSV")) + " B)");
        leave_office(dir);
    }
    return 0;
}
