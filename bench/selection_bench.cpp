// Selection into the sort file on a generated office of contacts with five
// activities each: a kind-F list (three conditions with AND, OR and a date)
// sorted descending on two fields, and a sort on activity fields. Beside each,
// the sqlite3 command does the same filter and order into a new table on the
// same data: every contact and activity field a column, the indexes a user
// would make, and the sort file's durability (synchronous off). Each run is
// its own process, so its time and peak memory are its own; five runs of
// each side for 10,000 and 100,000 contacts.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "lib/settings/run_settings.h"
#include "platform/keyboard/keyboard.h"
#include "tasks/selection/sort_file.h"
#include "tasks/selection/sort_key.h"
#include "tasks/selection/sort_selection.h"
#include "tasks/records/task_list_records.h"

namespace {

// Times selections into the sort file against the sqlite3 command making an equally filtered and
// ordered table. For each size build_office() writes the same random contacts and activities to
// the record files and to peer.db, and write_lists() stores the lists that run_ours() later reads
// back by name. main() starts this program again with --ours for each run of ours and alternates
// it with sqlite3, clearing the previous result of each before its run. The sides agree only while
// the dictionary, the record layout, the stored lists and the SQL in kCases describe the same
// fields and conditions. Most steps use relative file names and so first enter the office
// directory.
constexpr int kActivitiesEach = 5;
// build_office() blanks this many bytes for each contact, so it must reach past the two 8-byte
// fields that follow the fixed part.
constexpr uint16_t kContactLength = 422;   // the fixed part, Budget and Since
constexpr uint16_t kActivityLength = 128;
// Field numbers, used as indexes into the dictionary's entries as well as in the lists' sort
// fields and conditions.
constexpr int kState = 27, kCity = 26, kLastName = 35, kBudget = 57, kSince = 58;
constexpr int kActivityDate = 12, kActivityCode = 13;

const char* const kCodes[] = {"CAL", "LTR", "MTG", "QUO", "PAY"};

struct Contact {
    char id[11];
    std::string last, city, state, since;
    double budget;
    std::string dates[kActivitiesEach], codes[kActivitiesEach];
};

// Draws one contact with its activities. Both sides are filled from this one result, so they can't
// drift apart.
Contact make_contact(Random& r, int i) {
    Contact c;
    // Right-aligned in ten places, so ids sort as text in number order: "         9" comes before
    // "        10".
    std::snprintf(c.id, sizeof c.id, "%10d", i + 1);
    c.last = std::string(kNames[r.below(16)]) + static_cast<char>('a' + r.below(26));
    c.city = kCities[r.below(7)];
    c.state = kStates[r.below(5)];   // the first five
    c.budget = r.below(10000);
    char d[9];
    // Dates are text in year, month, day order, so comparing text compares dates. Days stop at 28,
    // which every month has.
    std::snprintf(d, sizeof d, "%04d%02d%02d", 1980 + r.below(16), 1 + r.below(12), 1 + r.below(28));
    c.since = d;
    for (int a = 0; a < kActivitiesEach; ++a) {
        // The five activities fall in months 1, 3, 5, 7 and 9, so no contact has two on one date.
        // The activity key of id and date stays unique, and the peer can use 0 for every seq.
        std::snprintf(d, sizeof d, "1994%02d%02d", 1 + a * 2, 1 + r.below(28));
        c.dates[a] = d;
        c.codes[a] = kCodes[r.below(5)];
    }
    return c;
}

void entry(FieldDictionary& d, int n, uint8_t type, uint8_t length, uint8_t decimals, uint16_t at) {
    d.entries[n].type = type;
    d.entries[n].length = length;
    d.entries[n].decimals = decimals;
    // The dictionary's offsets are two less than those in the struct: a field at byte 12 is stored
    // as 10.
    d.entries[n].offset = static_cast<uint16_t>(at - 2);
}

// The contact dictionary the lists use (offsets of the record).
void make_dictionary(FieldDictionary& d) {
    std::memset(&d, 0, sizeof d);
    // The count is one more than the highest field number in use, as entries are indexed by number
    // from 0.
    d.field_count = kSince + 1;
    const uint8_t activity_types[] = {kDate, kUpperAlpha, kDate, kUpperAlpha, kDollar, kAlpha, kUpperAlpha, kDate, kUpperAlpha};
    const uint8_t activity_lengths[] = {8, 3, 8, 3, 8, 78, 3, 8, 3};
    for (int i = 0; i < 9; ++i) {
        // Entries 12 to 20 get a type and a length but no offset, which stays zero.
        d.entries[12 + i].type = activity_types[i];
        d.entries[12 + i].length = activity_lengths[i];
    }
    // Entry 16 is the fifth activity field, the dollar amount.
    d.entries[16].decimals = 2;
    entry(d, 21, kUpperAlpha, 10, 0, offsetof(ContactRecord, record_number));
    entry(d, kCity, kAlpha, 20, 0, offsetof(ContactRecord, address_block) + offsetof(AddressBlock, city));
    entry(d, kState, kUpperAlpha, 2, 0, offsetof(ContactRecord, address_block) + offsetof(AddressBlock, state));
    entry(d, kLastName, kAlpha, 20, 0, offsetof(ContactRecord, last_name));
    // Budget is a binary double right behind the fixed part and Since eight bytes of text behind
    // that. build_office() writes them at the same two places.
    entry(d, kBudget, kNumeric, 8, 0, kContactFixedLength);
    entry(d, kSince, kDate, 8, 0, kContactFixedLength + 8);
}

// Each pair in `sort` is a field number and 'A' or 'D' for its direction, the main field first.
// Slots not given stay zero from the memset. There may be no more pairs than the header has sort
// slots.
TaskListHeader list_header(const char* name, char kind, std::vector<std::pair<int, char>> sort) {
    TaskListHeader h;
    std::memset(&h, 0, sizeof h);
    h.length = sizeof h;
    put(h.name, sizeof h.name, name);
    put(h.next_list, sizeof h.next_list, "");
    h.selection_kind = kind;
    for (size_t i = 0; i < sort.size(); ++i) {
        h.sort_fields[i] = static_cast<uint16_t>(sort[i].first);
        h.sort_descending[i] = sort[i].second;
    }
    h.start_key.start_test = kStartGE;
    h.start_key.key_number = '0';
    return h;
}

void write_lists(int tasks) {
    TaskListHeader f = list_header("BENCHF", 'F', {{kLastName, 'D'}, {kCity, 'D'}});
    // The key is the list name filled with blanks to ten places, the form run_ours() builds when
    // it reads the header.
    write_record(tasks, "BENCHF    ", &f);
    TaskListHeader a = list_header("BENCHACT", 'A', {{kActivityCode, 'A'}, {kActivityDate, 'D'}});
    write_record(tasks, "BENCHACT  ", &a);
    TaskSelection s;
    std::memset(&s, 0, sizeof s);
    s.length = sizeof s;
    // The selection's key is the ten-place list name and a two-digit number, 12 bytes in all, the
    // key length P7.DAT is created with.
    std::memcpy(s.key, "BENCHF    01", 12);
    put(s.formula, sizeof s.formula, "A AND (B OR C)");
    std::memset(s.line_files, '1', sizeof s.line_files);
    s.lines[0].field_number = kState;
    std::memcpy(s.lines[0].test, "EQ", 2);
    std::memcpy(s.lines[0].value, "ME", 2);
    s.lines[1].field_number = kBudget;
    std::memcpy(s.lines[1].test, "GT", 2);
    const double limit = 5000;
    // A numeric condition holds its value as the eight bytes of a double, not as digits, unlike
    // the text and date values.
    std::memcpy(s.lines[1].value, &limit, sizeof limit);
    s.lines[2].field_number = kSince;
    std::memcpy(s.lines[2].test, "GE", 2);
    std::memcpy(s.lines[2].value, "19900101", 8);
    write_record(tasks, "BENCHF    01", &s);
}

void write_upper_alt() {
    std::FILE* f = std::fopen("UPPER.ALT", "wb");
    unsigned char acs[265] = {0xAC, 'U', 'P', 'P', 'E', 'R', ' ', ' ', ' '};
    // The 256-byte table follows a 9-byte header and maps a-z to A-Z, all else to itself: 'a' (97)
    // sits at index 106 and holds 65.
    for (int i = 0; i < 256; ++i) acs[9 + i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    std::fwrite(acs, 1, sizeof acs, f);
    std::fclose(f);
}

// Our files and the peer's database, from the same generated contacts.
void build_office(const std::string& dir, int count) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The files below are named without a directory, so this must come before the first of them is
    // made.
    std::filesystem::current_path(dir);
    write_upper_alt();
    init_file_table();
    create_file("P1.DAT", 10, kRecordBufferSize, kContactFixedLength);
    create_file("P4.DAT", kActivityKeyLength, kActivityMaxLength, kActivityLength);
    create_file("P7.DAT", 12, 4096, 64);
    int contacts = 0, activities = 0, tasks = 0;
    open_file(&contacts, "P1.DAT", kModeNormal);
    open_file(&activities, "P4.DAT", kModeNormal);
    open_file(&tasks, "P7.DAT", kModeNormal);
    write_lists(tasks);

    sqlite3* db = nullptr;
    sqlite3_open("peer.db", &db);
    // BEGIN opens one transaction for the whole load, which the COMMIT after the indexes ends.
    // Without it each of the six inserts per contact would be its own commit.
    const std::string schema = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN;" +
                               peer_contact_table("budget REAL, since TEXT") +
                               "CREATE TABLE activities(contact TEXT, date TEXT, seq INTEGER, code TEXT,"
                               " follow_date TEXT, follow_code TEXT, amount REAL, rep TEXT, done_on TEXT,"
                               " done_by TEXT, company TEXT, notes TEXT, PRIMARY KEY(contact, date, seq));";
    sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* add_contact = nullptr;
    sqlite3_stmt* add_activity = nullptr;
    sqlite3_prepare_v2(db, peer_contact_insert(2).c_str(), -1, &add_contact, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO activities VALUES(?,?,0,?,'','',0,'','','','','')", -1, &add_activity,
                       nullptr);

    Random r{1994};
    std::vector<unsigned char> buffer(kRecordBufferSize);
    for (int i = 0; i < count; ++i) {
        const Contact c = make_contact(r, i);
        // The buffer is used again for every contact, so blanking it keeps a longer name or city
        // of the one before from showing through.
        std::memset(buffer.data(), ' ', kContactLength);
        auto* rec = reinterpret_cast<ContactRecord*>(buffer.data());
        rec->length = kContactLength;
        std::memcpy(rec->record_number, c.id, 10);
        put(rec->last_name, sizeof rec->last_name, c.last);
        put(rec->address_block.city, sizeof rec->address_block.city, c.city);
        put(rec->address_block.state, sizeof rec->address_block.state, c.state);
        // Copied as bytes, since nothing guarantees that this place in the buffer is aligned for a
        // double.
        std::memcpy(buffer.data() + kContactFixedLength, &c.budget, 8);
        std::memcpy(buffer.data() + kContactFixedLength + 8, c.since.data(), 8);
        write_record(contacts, c.id, buffer.data(), buffer.size());
        bind_peer_fields(add_contact, *rec);
        // The extra columns come right after the shared contact fields, in the order the table
        // declares them: budget, then since.
        sqlite3_bind_double(add_contact, kPeerContactFields + 1, c.budget);
        sqlite3_bind_text(add_contact, kPeerContactFields + 2, c.since.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(add_contact);
        sqlite3_reset(add_contact);
        for (int a = 0; a < kActivitiesEach; ++a) {
            ActivityRecord act;
            // Only the first 128 bytes are cleared, as many as the record's length says it has.
            std::memset(&act, 0, kActivityLength);
            act.length = kActivityLength;
            std::memcpy(act.record_number, c.id, 10);
            std::memcpy(act.activity_date, c.dates[a].data(), 8);
            std::memcpy(act.activity_code, c.codes[a].data(), 3);
            char key[20] = {};
            // Ten bytes of id and eight of date, with zeros behind them.
            std::memcpy(key, c.id, 10);
            std::memcpy(key + 10, c.dates[a].data(), 8);
            write_record(activities, key, &act);
            sqlite3_bind_text(add_activity, 1, c.id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(add_activity, 2, c.dates[a].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(add_activity, 3, c.codes[a].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(add_activity);
            sqlite3_reset(add_activity);
        }
    }
    sqlite3_finalize(add_contact);
    sqlite3_finalize(add_activity);
    // The indexes are made after the rows are in, which is quicker than keeping them up during the
    // load. The one on activities has the code and descending date order of the second case.
    sqlite3_exec(db,
                 "CREATE UNIQUE INDEX contacts_id ON contacts(id); CREATE INDEX contacts_state ON contacts(state);"
                 "CREATE INDEX activities_code ON activities(code, date DESC);"
                 "COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The runs are separate processes that open these files themselves, so nothing may stay open
    // here.
    close_all_files();
}

// One selection of ours, in this (child) process.
int run_ours(const std::string& dir, const char* list) {
    std::filesystem::current_path(dir);
    start_bench_run();
    auto dictionary = std::make_unique<FieldDictionary>();
    make_dictionary(*dictionary);
    int tasks = 0;
    open_file(&tasks, "P7.DAT", kModeNormal);
    TaskListHeader header{};
    char key[11];
    // Pads or cuts the name to exactly ten places, so "BENCHF" finds the key with four blanks
    // behind it.
    std::snprintf(key, sizeof key, "%-10.10s", list);
    if (read_record(tasks, key, &header, sizeof header) != 0) return 3;
    char path[kPathSize + 1];
    build_sort_file_path(path);
    const int result = select_contacts(tasks, header, path, *dictionary, nullptr, 0);
    close_all_files();
    return result;
}

// As a run finds it: the runner deletes the sort file at the end of every
// chain, so a selection makes a new one (opened accelerated). The deletion
// belongs to the run before, so it is done here, outside the timing.
void remove_sort_file(const std::string& dir) {
    std::filesystem::current_path(dir);
    init_file_table();
    reset_run_settings();
    // The user code must be set before the path is built. sort_entries() opens the file by its
    // fixed name, so a different code here would part the two.
    std::memcpy(run_settings().user_code, "BEN ", 4);
    char path[kPathSize + 1];
    build_sort_file_path(path);
    delete_sort_file(path);
    close_all_files();
}

// Takes the count from the open file's block without reading the entries. -1 means the file could
// not be opened, which sets it apart from an empty selection.
long sort_entries(const std::string& dir) {
    std::filesystem::current_path(dir);
    init_file_table();
    int sort = 0;
    long n = -1;
    if (open_file(&sort, "BENP8.SRT", kModeReadOnly) == 0) n = static_cast<long>(file_block(sort)->record_count);
    close_all_files();
    return n;
}

// Gives -1 when the statement can't be prepared, as when the table was never made. The table name
// is joined into the text because SQL parameters can't stand for names.
long table_rows(const std::string& dir, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/peer.db").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    long n = -1;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// `list` names the stored list for our side. `table` must be the one that `sql` creates, as main()
// drops and counts it by that name.
struct Case {
    const char* label;
    const char* list;
    const char* table;
    const char* sql;
};

// The first statement restates the BENCHF list: the same three conditions, and upper() on the sort
// fields so that case plays no part in their order. Trailing fields such as id settle ties.
const Case kCases[] = {
    {"F: 3 conditions, 2 desc", "BENCHF", "self",
     "PRAGMA synchronous=OFF; CREATE TABLE self AS SELECT rowid AS pos, upper(last) AS k1, upper(city) AS k2, id FROM contacts"
     " WHERE state = 'ME' AND (budget > 5000 OR since >= '19900101') ORDER BY k1 DESC, k2 DESC, id;"},
    {"A: activity code, date desc", "BENCHACT", "seact",
     "PRAGMA synchronous=OFF; CREATE TABLE seact AS SELECT c.rowid AS pos, a.code, a.date, c.id FROM activities a JOIN contacts c ON c.id = a.contact"
     " ORDER BY a.code, a.date DESC, c.id, a.date, a.seq;"},
};

}  // namespace

// A child started with --ours does one selection and leaves; all else is the parent.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return run_ours(argv[2], argv[3]);
    std::vector<int> sizes = {10000, 100000};
    if (argc > 1) {
        // Sizes on the command line replace both defaults instead of adding to them.
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // The process id keeps runs at the same time out of each other's directories.
    const std::string base = (std::filesystem::temp_directory_path() / ("pellmark-select-" + std::to_string(getpid()))).string();
    print_sample_header("selection (ms, x: ours/sqlite)");
    for (int count : sizes) {
        const std::string dir = base + "-" + std::to_string(count);
        build_office(dir, count);
        for (const Case& c : kCases) {
            Sampled ours, peer;
            const std::string db = dir + "/peer.db";
            const std::string drop = std::string("DROP TABLE IF EXISTS ") + c.table + ";";
            for (int run = 0; run < kSamples; ++run) {   // alternating, so both meet the same load
                remove_sort_file(dir);
                ours.runs.push_back(run_process({self, "--ours", dir, c.list}));
                // CREATE TABLE fails if the table is there, so the one from the round before must
                // go first. The drop is a process of its own and its result is not kept, so it
                // adds nothing to the peer's time.
                run_process({"/usr/bin/sqlite3", db, drop});
                peer.runs.push_back(run_process({"/usr/bin/sqlite3", db, c.sql}));
            }
            // The counts come from what the last round left behind, and equal numbers show that
            // both sides selected as many.
            print_samples(count, c.label, ours, peer,
                          "  (" + std::to_string(sort_entries(dir)) + " entries, sqlite3 " +
                              std::to_string(table_rows(dir, c.table)) + " rows)");
        }
        leave_office(dir);
    }
    return 0;
}
