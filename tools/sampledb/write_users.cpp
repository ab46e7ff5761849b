// The "users" section: MENU.SYS's user tables 0 and 1.
//
//   users:
//     - {id: ANN, name: "Ann Marsh", password: DEMO, table: 0, colours: [11, 14, 15, 12, 1]}
//
// colours: frame, prompt, data, error, background; table defaults to 0.
// A description without users writes no user table (the "NNN" case).
#include <cstring>

#include "tasks/login/user_table.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

}  // namespace

void write_users(const YAML::Node& d, BuildContext& ctx) {
    if (!d["users"]) return;
    UserTableRecord tables[2] = {};
    int counts[2] = {0, 0};
    bool used[2] = {false, false};
    for (const YAML::Node& u : d["users"]) {
        const long t = number(u, "table", 0);
        if (t != 0 && t != 1) {
            ctx.fail("a user's table is 0 or 1");
            return;
        }
        if (counts[t] == kUsersPerTable) {
            ctx.fail("a user table holds 60 users");
            return;
        }
        UserEntry& e = tables[t].users[counts[t]++];
        used[t] = true;
        put_text(e.user_id, sizeof e.user_id, text(u, "id"));
        e.unused3 = ' ';
        put_text(e.name, sizeof e.name, text(u, "name"));
        put_text(e.password, sizeof e.password, text(u, "password"));
        std::memset(e.unused38, ' ', sizeof e.unused38);
        const int defaults[5] = {7, 7, 15, 15, 0};
        for (int i = 0; i < 5; ++i)
            e.colours[i] = static_cast<int16_t>(u["colours"] && u["colours"].size() > static_cast<size_t>(i)
                                                    ? u["colours"][i].as<int>()
                                                    : defaults[i]);
    }
    const int h = ctx.open("MENU.SYS");
    if (h == 0) return;
    for (int t = 0; t < 2; ++t) {
        if (!used[t]) continue;
        tables[t].length = sizeof(UserTableRecord);
        tables[t].table_number = static_cast<uint16_t>(t);
        const char key[2] = {static_cast<char>(t), 0};
        if (!ctx.put(h, key, &tables[t], "user table " + std::to_string(t))) return;
    }
}

}  // namespace sampledb
