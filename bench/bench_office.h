// What the step benchmarks share about their office: the generated
// contacts (ours and the peer's rows from the same draws), the set-up of a
// run in the child process, the call of one step of the list BENCH, and
// the counts of contacts given on the command line.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "lib/files/file_table.h"
#include "lib/records/contact_record.h"
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tasks/step_type.h"
#include "tasks/records/task_list_records.h"
#include "tools/sampledb/sampledb.h"

inline void put(char* field, size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

inline const char* const kStates[] = {"ME", "MA", "NH", "VT", "NS", "CT", "RI", "NY"};
inline const char* const kCities[] = {"Portland", "Bangor", "Augusta", "Boston", "Concord", "Halifax", "Burlington"};
inline const char* const kNames[] = {"Adams", "Baker", "Carter", "Dawson", "Ellis", "Foster", "Grant", "Hughes",
                                     "Irving", "Jensen", "Keller", "Lawson", "Morgan", "Nolan", "Okafor", "Parker"};
inline const char* const kFirst[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};

// One generated contact, as both sides store it.
struct OfficeContact {
    char id[12];   // ten digits; room for a sign the compiler cannot rule out
    std::string last, first, city, state;
    double budget;
};

inline OfficeContact draw_contact(Random& r, int i) {
    OfficeContact o;
    std::snprintf(o.id, sizeof o.id, "%10d", i + 1);
    o.last = std::string(kNames[r.below(16)]) + static_cast<char>('a' + r.below(26));
    o.first = kFirst[r.below(8)];
    o.city = kCities[r.below(7)];
    o.state = kStates[r.below(8)];
    o.budget = r.below(100000);
    return o;
}

// Our record of it: the fixed part and the Budget field.
inline void fill_contact(ContactRecord& c, const OfficeContact& o) {
    std::memset(&c, ' ', kContactFixedLength + 8);
    c.length = kContactFixedLength + 8;
    std::memcpy(c.record_number, o.id, 10);
    put(c.last_name, sizeof c.last_name, o.last);
    put(c.first_name, sizeof c.first_name, o.first);
    put(c.address_block.city, sizeof c.address_block.city, o.city);
    put(c.address_block.state, sizeof c.address_block.state, o.state);
    put(c.country, sizeof c.country, "US");
    std::memcpy(c.dictionary_fields, &o.budget, sizeof o.budget);
}

// Every field of the fixed part as a column of the peer's table, its text
// without the padding, as a user of sqlite3 would store it; the fields of
// the dictionary follow as each benchmark's own columns.
struct PeerColumn {
    const char* name;
    size_t offset;
    size_t width;
};
#define PEER_FIELD(name, member) {name, offsetof(ContactRecord, member), sizeof(ContactRecord::member)}
#define PEER_ADDRESS(name, member) \
    {name, offsetof(ContactRecord, address_block) + offsetof(AddressBlock, member), sizeof(AddressBlock::member)}
inline const PeerColumn kPeerContactColumns[] = {
    PEER_FIELD("id", record_number), PEER_ADDRESS("company", company_name), PEER_ADDRESS("street", street),
    PEER_ADDRESS("city", city), PEER_ADDRESS("state", state), PEER_ADDRESS("zip", zip),
    PEER_FIELD("phone", phone), PEER_FIELD("extension", extension), PEER_FIELD("dial_type", dial_type),
    PEER_FIELD("prefix", prefix), PEER_FIELD("first", first_name), PEER_FIELD("middle", middle_initial),
    PEER_FIELD("last", last_name), PEER_FIELD("salutation", salutation), PEER_FIELD("job_title", job_title),
    PEER_FIELD("first_activity", first_activity_date), PEER_FIELD("last_activity", last_activity_date),
    PEER_FIELD("last_code", last_activity_code), PEER_FIELD("follow_up", next_follow_up),
    PEER_FIELD("owner", owner), PEER_FIELD("letter_code", next_letter_code),
    PEER_FIELD("letter_date", next_letter_date), PEER_FIELD("changed", changed_date),
    PEER_FIELD("exported", exported_date), PEER_FIELD("company_copy", company_copy),
    PEER_FIELD("country", country), PEER_FIELD("imported", imported_date), PEER_FIELD("fax", fax),
    PEER_FIELD("remote_changed", remote_changed), PEER_FIELD("use_company_address", use_company_address),
    PEER_FIELD("company_number", company_number),
};
#undef PEER_FIELD
#undef PEER_ADDRESS
constexpr int kPeerContactFields = sizeof kPeerContactColumns / sizeof kPeerContactColumns[0];

// CREATE TABLE contacts with every field, then the dictionary's `extra`
// columns ("budget REAL, since TEXT").
inline std::string peer_contact_table(const char* extra) {
    std::string sql = "CREATE TABLE contacts(";
    for (const PeerColumn& c : kPeerContactColumns) sql += std::string(c.name) + " TEXT, ";
    return sql + extra + ");";
}

// The insert of a peer row with `extra` dictionary columns after the fields.
inline std::string peer_contact_insert(int extra) {
    std::string sql = "INSERT INTO contacts VALUES(";
    for (int i = 0; i < kPeerContactFields + extra; ++i) sql += i ? ",?" : "?";
    return sql + ")";
}

// Binds the fields of our record to 1..kPeerContactFields.
inline void bind_peer_fields(sqlite3_stmt* add, const ContactRecord& c) {
    const auto* bytes = reinterpret_cast<const char*>(&c);
    for (int i = 0; i < kPeerContactFields; ++i) {
        const PeerColumn& col = kPeerContactColumns[i];
        size_t n = col.width;
        while (n > 0 && bytes[col.offset + n - 1] == ' ') --n;
        sqlite3_bind_text(add, i + 1, bytes + col.offset, static_cast<int>(n), SQLITE_TRANSIENT);
    }
}

// The peer's row of our record and its budget, by peer_contact_insert(1).
inline void add_peer_contact(sqlite3_stmt* add, const ContactRecord& c, double budget) {
    bind_peer_fields(add, c);
    sqlite3_bind_double(add, kPeerContactFields + 1, budget);
    sqlite3_step(add);
    sqlite3_reset(add);
}

// A new office in `dir` from the sample builder's description, made the
// current folder with the file table ready.
inline bool start_office(const char* description, const std::string& dir) {
    std::filesystem::remove_all(dir);
    std::vector<std::string> errors;
    if (sampledb::build(description, dir, &errors) != 0) {
        std::fprintf(stderr, "office: %s\n", errors.empty() ? "" : errors.front().c_str());
        return false;
    }
    std::filesystem::current_path(dir);
    init_file_table();
    return true;
}

// The peer's database in the current folder, its tables made by `schema`
// in a transaction left open for the rows.
inline sqlite3* open_peer(const char* schema) {
    sqlite3* db = nullptr;
    sqlite3_open("peer.db", &db);
    const std::string sql = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN;") + schema;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    return db;
}

// A run in the child process as the runner starts one for the user BEN.
inline void start_bench_run() {
    keyboard_use_script("");
    init_file_table();
    reset_run_settings();
    std::memcpy(run_settings().user_code, "BEN ", 4);
    run_settings().company_file_in_use = 'N';
    run_settings().current_key_setup.key_count = 1;
}

// A step of the list BENCH as the dispatcher calls it, with its restart
// record and run context; it stays where it is made (the call points at
// its parts).
struct BenchStepCall {
    TaskStep step;
    TaskRestart restart{};
    TaskRunContext context;
    StepCall call;

    BenchStepCall(const char* type, const char* parameter, int tasks, const char* sort_path,
                  FieldDictionary* contacts, TaskListHeader* header, OutputStepParams* output,
                  const CompiledCondition* formula) {
        put(step.type_name, sizeof step.type_name, type);
        put(step.parameter, sizeof step.parameter, parameter);
        restart.length = sizeof restart;
        std::memcpy(restart.name, "BENCH     RS01", 14);
        context.restart_key = "BENCH     RS01";
        context.task_handle = tasks;
        context.sort_path = sort_path;
        context.restart = &restart;
        context.contacts = contacts;
        context.header = header;
        call.context = &context;
        call.step = &step;
        call.output = output;
        call.formula = formula;
    }
    BenchStepCall(const BenchStepCall&) = delete;
    BenchStepCall& operator=(const BenchStepCall&) = delete;
};

inline long file_size(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long>(n);
}

// A count of contacts given on the command line: all digits, above 0 and
// within an int; 0 for anything else.
inline int contact_count(const char* text) {
    if (*text < '0' || *text > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n <= 0 || n > INT_MAX) return 0;
    return static_cast<int>(n);
}

// The counts to run: those given from argv[1] on, else 10,000 and
// 100,000; false (with the usage said) where one is not a count.
inline bool contact_counts(int argc, char** argv, const char* program, std::vector<int>& sizes) {
    sizes = {10000, 100000};
    if (argc <= 1) return true;
    sizes.clear();
    for (int i = 1; i < argc; ++i) {
        const int count = contact_count(argv[i]);
        if (count <= 0) {
            std::fprintf(stderr, "usage: %s [CONTACTS...]  (each a count of contacts above 0)\n", program);
            return false;
        }
        sizes.push_back(count);
    }
    return true;
}

// The folder of the office of `count` contacts for a bench named `what`.
inline std::string office_dir(const char* what, int count) {
    return (std::filesystem::temp_directory_path() /
            ("pellmark-" + std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(count)))
        .string();
}

// Out of the office, removed unless KEEP_BENCH_DIR is set.
inline void leave_office(const std::string& dir) {
    std::filesystem::current_path("/");
    if (!std::getenv("KEEP_BENCH_DIR")) std::filesystem::remove_all(dir);
}
