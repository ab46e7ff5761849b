// The selection's walk in the order records lie in the file against its walk
// along the start key: every kind makes the same sort file, byte for byte,
// on an office whose records lie in another order than their keys, with
// ties in every sort field, duplicate keys and another station changing
// records while the walk goes on; and the order walked is the file's only
// where it cannot show.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lib/records/activity_record.h"
#include "lib/records/contact_record.h"
#include "tasks/selection/start_key.h"
#include "tests/platform/recman_client.h"
#include "tests/tasks/selection_fixture.h"

namespace {

using namespace selection_test;

// Contacts and companies are listed (and so lie in the files) out of id order.
const char kShuffledOffice[] = R"(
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
  - {number: "3", name: Casco Marine, city: Portland, state: ME, owner: "JDS ", fields: {Industry: SHP}}
  - {number: "1", name: Whitcomb Law, city: Boston, state: MA, owner: "JDS ", fields: {Industry: LAW}}
  - {number: "4", name: Bay Freight, city: Bangor, state: ME, owner: "JDS ", fields: {Industry: SHP}}
  - {number: "2", name: Atlantic Ship, city: Portland, state: ME, owner: "JDS ", fields: {Industry: SHP}}
contacts:
  - {number: "7", last: Adams, city: Portland, state: ME, owner: "JDS ", company: "3", fields: {Budget: "500", Since: "19900101"},
     activities: [{date: "19940301", code: CAL, rep: JDS}, {date: "19940301", code: QUO, rep: JDS}]}
  - {number: "3", last: Baker, city: Boston, state: MA, owner: "JDS ", company: "1", fields: {Budget: "500", Since: "19900101"},
     activities: [{date: "19940301", code: CAL, rep: JDS}]}
  - {number: "12", last: Adams, city: Portland, state: ME, owner: "JDS ", company: "2", fields: {Budget: "900", Since: "19850505"}}
  - {number: "1", last: Carter, city: Bangor, state: ME, owner: "JDS ", company: "3", fields: {Budget: "500", Since: "19900101"},
     activities: [{date: "19940210", code: MTG, rep: JDS}, {date: "19940301", code: CAL, rep: JDS}]}
  - {number: "9", last: adams, city: Boston, state: MA, owner: "JDS ", fields: {Budget: "100", Since: "19920202"}}
  - {number: "5", last: Baker, city: Portland, state: ME, owner: "JDS ", company: "1", fields: {Budget: "900", Since: "19900101"},
     activities: [{date: "19940301", code: CAL, rep: JDS}]}
  - {number: "11", last: Zimmer, city: Halifax, state: NS, owner: "JDS ", company: "2", fields: {Budget: "100", Since: "19850505"},
     activities: [{date: "19940415", code: QUO, rep: JDS}]}
  - {number: "2", last: Adams, city: Bangor, state: ME, owner: "JDS ", fields: {Budget: "700", Since: "19920202"},
     activities: [{date: "19940301", code: CAL, rep: JDS}]}
  - {number: "8", last: Carter, city: Boston, state: MA, owner: "JDS ", company: "3", fields: {Budget: "700", Since: "19900101"}}
  - {number: "4", last: Young, city: Portland, state: ME, owner: "JDS ", fields: {Budget: "100", Since: "19850505"},
     activities: [{date: "19940210", code: MTG, rep: JDS}]}
  - {number: "10", last: Baker, city: Augusta, state: ME, owner: "JDS ", company: "1", fields: {Budget: "500", Since: "19920202"}}
  - {number: "6", last: Zimmer, city: Portland, state: ME, owner: "JDS ", fields: {Budget: "900", Since: "19900101"},
     activities: [{date: "19940301", code: CAL, rep: JDS}]}
)";

// As the walks find them: the other station deletes 10 (or company 4) and
// adds 99 before either walk comes to them.
const Ids kContactFileOrder{"7", "3", "12", "1", "9", "5", "11", "2", "8", "4", "6", "99"};
const Ids kContactKeyOrder{"1", "2", "3", "4", "5", "6", "7", "8", "9", "11", "12", "99"};

// The records the walk looks at (the rights test is asked of each), in the
// order it first comes to them; the first look lets the other station in.
struct WalkWatch {
    size_t owner_offset = kContactOwnerOffset;
    Ids first_seen;
    std::set<std::string> seen;
    rmtest::Pipe* go = nullptr;
    rmtest::Pipe* done = nullptr;
} g_watch;

bool watch_rights(const char* owner) {
    const char* record = owner - g_watch.owner_offset;
    const std::string id = trimmed(record + 2, kRecordIdSize);
    if (g_watch.seen.insert(id).second) g_watch.first_seen.push_back(id);
    if (g_watch.go) {
        g_watch.go->send();
        g_watch.done->receive();
        g_watch.go = nullptr;
    }
    return true;
}

std::string id_text(const char* number) {
    std::string id(kRecordIdSize, ' ');
    id.replace(kRecordIdSize - std::strlen(number), std::strlen(number), number);
    return id;
}

class WalkOrder : public Office {
protected:
    struct Case {
        const char* what;
        char kind;
        std::vector<std::pair<int, char>> sort;
        const char* formula = "";
        std::vector<Office::Line> lines = {};
        int32_t maximum = 0;      // kind F: a maximum keeps the key order
        bool companies = false;
        bool file_order = true;   // where the walk may take the file's order
    };

    void SetUp() override {}
    void TearDown() override {
        Office::TearDown();
        g_watch = WalkWatch{};
    }

    // The other station, waiting for the walk's first look: a contact's
    // budget changed, one deleted, one added, an activity added; or, on the
    // company file, a company deleted and one added. None of them is the
    // first record of either walk, so both walks come to every change.
    pid_t start_station(rmtest::Pipe& go, rmtest::Pipe& done, bool companies) {
        const size_t budget = 2 + static_cast<size_t>(contacts_.field(kBudget)->offset);
        return rmtest::spawn([&go, &done, budget, companies]() -> int {
            go.receive();
            rmtest::Handle data, acts;
            if (data.open(companies ? "DEMO/P2.DAT" : "DEMO/P1.DAT") != 0) return 1;
            std::vector<unsigned char> rec(kRecordBufferSize);
            auto get = [&](rmtest::Handle& h, uint16_t op, const std::string& key) {
                h.set_key(key);
                return h.call(op, rec.data(), static_cast<uint16_t>(rec.size()), 0);
            };
            if (!companies) {
                if (get(data, recman::kGetEqual, id_text("5")) != 0) return 2;
                const double lowered = 50;
                std::memcpy(rec.data() + budget, &lowered, sizeof lowered);
                if (data.call(recman::kUpdate, rec.data(), data.length, 0) != 0) return 3;
            }
            if (get(data, recman::kGetEqual, id_text(companies ? "4" : "10")) != 0) return 4;
            if (data.call(recman::kDelete, nullptr, 0, 0) != 0) return 5;
            if (get(data, recman::kGetEqual, id_text(companies ? "2" : "12")) != 0) return 6;
            std::memcpy(rec.data() + 2, id_text("99").data(), kRecordIdSize);
            if (data.call(recman::kInsert, rec.data(), data.length, 0) != 0) return 7;
            if (!companies) {
                if (acts.open("DEMO/P4.DAT") != 0) return 8;
                if (get(acts, recman::kGetGreaterOrEqual, id_text("7")) != 0) return 9;
                std::memcpy(rec.data() + offsetof(ActivityRecord, record_number), id_text("8").data(), kRecordIdSize);
                std::memcpy(rec.data() + offsetof(ActivityRecord, activity_date), "19940505", 8);
                if (acts.call(recman::kInsert, rec.data(), acts.length, 0) != 0) return 10;
            }
            done.send();
            return 0;
        });
    }

    // One selection of the case on a fresh office, walking the whole file
    // (whole) or along a start key that every key passes (a range all the
    // same): the sort file's entries in key order, byte for byte.
    std::vector<std::string> run(const Case& c, bool whole) {
        build(kShuffledOffice);
        TaskListHeader h = header("WALK", c.kind, c.sort);
        if (!whole) std::strcpy(h.start_key.start_value, "\x01");
        if (c.kind == 'F') {
            write_selection(h, c.formula, c.lines);
            std::memcpy(h.sample, &c.maximum, sizeof c.maximum);
        }
        if (c.kind == 'S') sample(h, 2, 0, 100);
        rmtest::Pipe go, done;
        const pid_t station = start_station(go, done, c.companies);
        g_watch = WalkWatch{};
        g_watch.owner_offset = c.companies ? kCompanyOwnerOffset : kContactOwnerOffset;
        g_watch.go = &go;
        g_watch.done = &done;
        set_view_rights_test(watch_rights);
        const int result = c.companies ? select_company_list(h) : select(h);
        set_view_rights_test(nullptr);
        if (g_watch.go) go.send();   // no record looked at: let the station go
        EXPECT_EQ(rmtest::wait_exit(station), 0) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        std::vector<std::string> raw;
        rmtest::Handle sort;
        EXPECT_EQ(sort.open("DEMO/ANNP8.SRT", -2), 0) << c.what;
        unsigned char e[kMaxSortKeyLength + 5];
        for (int16_t st = sort.call(recman::kGetFirst, e, sizeof e, 0); st == 0;
             st = sort.call(recman::kGetNext, e, sizeof e, 0))
            raw.emplace_back(reinterpret_cast<const char*>(e), sort.length);
        sort.close();
        return raw;
    }
};

TEST_F(WalkOrder, EveryKindMakesTheSortFileTheKeyOrderWalkMakes) {
    const Case cases[] = {
        {"A, no sort field", 'A', {}},
        {"A, names down, cities up", 'A', {{kLastName, 'D'}, {kCity, 'A'}}},
        {"A, activity code, dates down", 'A', {{kActivityCode, 'A'}, {kActivityDate, 'D'}}},
        {"F on the record alone", 'F', {{kBudget, 'D'}, {kSince, 'A'}}, "A OR B",
         {{kState, "EQ", "ME"}, {kBudget, "GT", Office::number(600)}}},
        {"F on activities", 'F', {{kLastName, 'A'}}, "A AND B",
         {{kActivityCode, "EQ", "CAL"}, {kSince, "GE", "19900101"}}},
        {"F on the company", 'F', {{kCity, 'A'}}, "A", {{kIndustry, "EQ", "SHP", '2'}}},
        {"F, blank formula", 'F', {{kSince, 'D'}}, "", {{kState, "EQ", "XX"}}},
        {"F with a maximum", 'F', {{kLastName, 'A'}}, "A", {{kState, "EQ", "ME"}}, 3, false, false},
        {"S, every second", 'S', {{kCity, 'D'}}, "", {}, 0, false, false},
        {"A over companies", 'A', {{kCompanyName, 'D'}}, "", {}, 0, true},
        {"F over companies", 'F', {{kCompanyName, 'A'}}, "A", {{kIndustry, "EQ", "SHP"}}, 0, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> along_key = run(c, false);
        const Ids key_order = g_watch.first_seen;
        const std::vector<std::string> whole = run(c, true);
        const Ids walked = g_watch.first_seen;
        EXPECT_FALSE(whole.empty()) << c.what;
        EXPECT_EQ(whole, along_key) << c.what;
        // The walk along the key comes to the records by id; the whole walk
        // by where they lie, unless its order could show.
        const Ids& by_key = c.companies ? Ids{"1", "2", "3", "99"} : kContactKeyOrder;
        const Ids& by_file = c.companies ? Ids{"3", "1", "2", "99"} : kContactFileOrder;
        auto first = [](const Ids& ids, size_t n) { return Ids(ids.begin(), ids.begin() + std::min(n, ids.size())); };
        EXPECT_EQ(key_order, first(by_key, key_order.size())) << c.what;
        EXPECT_EQ(walked, first(c.file_order ? by_file : by_key, walked.size())) << c.what;
    }
}

}  // namespace
