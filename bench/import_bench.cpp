// The contact IMPORT step adding contacts from an ACD file (one line a
// contact: number, last and first name, city, state, budget) into an
// empty P1.DAT; beside it the sqlite3 command importing the same file
// (.import --csv) into a table with two extra indexes (name, state and
// city). Each run is its own process, so its time and peak memory are its
// own; printed for 10,000 and 100,000 contacts, five runs each, then
// the medians. Our step
// also keeps its progress before every contact it writes (so that a run
// killed takes each line once), which the peer does not.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_office.h"
#include "lib/dictionary/field_dictionary.h"
#include "lib/files/file_table.h"
#include "tasks/step_type.h"
#include "transfer/import_step.h"

namespace {

constexpr int kRuns = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* const kOffice = R"(
databases: [{name: BENCH, data_dir: ""}]
dictionaries:
  - contact:
      fields: [{name: Budget, type: N}]
imports:
  - code: BENCH
    mode: 1
    file: IN.ACD
    format: ACD
    fields:
      - {field: 21, column: 1, action: Y}
      - {field: Last Name, column: 2, action: Y}
      - {field: First Name, column: 3, action: Y}
      - {field: City, column: 4, action: Y}
      - {field: State, column: 5, action: Y}
      - {field: Budget, column: 6, action: Y}
)";

// Our office with an empty P1.DAT and the file both import.
bool build_office(const std::string& dir, int count) {
    if (!start_office(kOffice, dir)) return false;
    close_all_files();
    std::ofstream out(dir + "/IN.ACD", std::ios::binary);
    Random r{1994};
    for (int i = 0; i < count; ++i) {
        const OfficeContact o = draw_contact(r, i);
        char line[160];
        std::snprintf(line, sizeof line, "\"%d\",\"%s\",\"%s\",\"%s\",\"%s\",%.0f\r\n", i + 1, o.last.c_str(),
                      o.first.c_str(), o.city.c_str(), o.state.c_str(), o.budget);
        out << line;
    }
    return static_cast<bool>(out);
}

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
    h.unattended = 'Y';
    BenchStepCall s("IMPORT", "BENCH", tasks, "", dictionary.get(), &h, nullptr, nullptr);
    const StepOutcome outcome = run_contact_import(s.call);
    close_all_files();
    return outcome == StepOutcome::kDone ? 0 : 3;
}

long contacts_in(const std::string& dir) {
    init_file_table();
    int h = 0;
    long n = 0;
    if (open_file(&h, (dir + "/P1.DAT").c_str(), kModeReadOnly) != 0) return -1;
    std::vector<unsigned char> buffer(8192);
    start_read(h, 0, "");
    while (read_forward(h, 0, buffer.data(), static_cast<uint16_t>(buffer.size())) == 0) ++n;
    close_all_files();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2]);
    std::vector<int> sizes;
    if (!contact_counts(argc, argv, "import_bench", sizes)) return 2;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::printf("%-9s %-4s %10s %10s %6s %10s %10s %10s\n", "contacts", "run", "ours ms", "sqlite3 ms", "ratio",
                "ours KB", "sqlite3 KB", "ours rows");
    for (int count : sizes) {
        const std::string dir = office_dir("import", count);
        std::vector<double> ours_ms, peer_ms;
        for (int run = 1; run <= kRuns; ++run) {
            if (!build_office(dir, count)) {
                std::printf("%-9d the office could not be built\n", count);
                break;
            }
            const Outcome ours = run_process({self, "--ours", dir});
            const Outcome peer = run_process(
                {"/usr/bin/sqlite3", dir + "/peer.db", "-cmd",
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE contacts(id TEXT PRIMARY KEY, last TEXT, first TEXT, city TEXT, state TEXT, budget REAL);"
                 "CREATE INDEX contacts_name ON contacts(last, first); CREATE INDEX contacts_place ON contacts(state, city);",
                 ".import --csv " + dir + "/IN.ACD contacts"});
            std::printf("%-9d %-4d %10.0f %10.0f %6.2f %10ld %10ld %10ld%s\n", count, run, ours.ms, peer.ms,
                        ours.ms / peer.ms, ours.peak_kb, peer.peak_kb, contacts_in(dir),
                        ours.status == 0 && peer.status == 0 ? "" : "  (a run failed)");
            std::fflush(stdout);
            ours_ms.push_back(ours.ms);
            peer_ms.push_back(peer.ms);
            leave_office(dir);
        }
        const double m_ours = median(ours_ms), m_peer = median(peer_ms);
        std::printf("%-9d %-4s %10.0f %10.0f %6.2f\n", count, "med", m_ours, m_peer, m_peer > 0 ? m_ours / m_peer : 0);
    }
    return 0;
}
