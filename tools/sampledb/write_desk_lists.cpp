// The "list_headings" and "territories" sections: VOLUME.SYS records of the
// company desk, each keyed by its kind and the database name. The headings
// stand above the match lists ("40" companies, "10" contacts: 80
// characters from offset 14); the territories ("41": up to 100 entries of
// a low zip, a high zip and a rep's initials, from offset 14) give a new
// record the rep of the first territory whose bounds hold its zip, each
// bound compared over its own length.
//
//   list_headings:
//     - database: DEMO                 # default: the first
//       companies: "  Company      City"
//       contacts: "  Last name    First name"
//   territories:
//     - database: DEMO
//       areas:
//         - {low: "040", high: "041", rep: JDS}
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "platform/video/cp437.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

constexpr size_t kKeyBytes = 12;
constexpr size_t kHeadingWidth = 80;
constexpr size_t kTerritories = 100;
constexpr size_t kTerritoryBytes = 24;

// A record of the database's kind: the key after the length word, `body`
// bytes of blanks after it.
std::vector<unsigned char> volume_record(const char* kind, const DatabaseDirs& db, size_t body, std::string* key) {
    std::vector<unsigned char> record(2 + kKeyBytes + body, ' ');
    *key = std::string(kind) + db.name;
    key->resize(kKeyBytes, ' ');
    std::memcpy(record.data() + 2, key->data(), kKeyBytes);
    const uint16_t length = static_cast<uint16_t>(record.size());
    std::memcpy(record.data(), &length, sizeof length);
    return record;
}

const DatabaseDirs* entry_database(const YAML::Node& entry, const char* section, BuildContext& ctx) {
    const DatabaseDirs* db = database_named(ctx, text(entry, "database"));
    if (db == nullptr) ctx.fail(std::string(section) + ": no database '" + text(entry, "database") + "'");
    return db;
}

}  // namespace

void write_list_headings(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node all = description["list_headings"];
    if (!all) return;
    const int handle = ctx.open("VOLUME.SYS");
    if (handle == 0) return;
    for (const YAML::Node& entry : all) {
        const DatabaseDirs* db = entry_database(entry, "list_headings", ctx);
        if (db == nullptr) break;
        bool ok = true;
        for (auto [side, kind] : {std::pair{"companies", "40"}, {"contacts", "10"}}) {
            if (!ok || !entry[side]) continue;
            std::string key;
            std::vector<unsigned char> record = volume_record(kind, *db, kHeadingWidth, &key);
            const std::string heading = utf8_to_cp437(entry[side].as<std::string>());
            std::memcpy(record.data() + 2 + kKeyBytes, heading.data(), std::min(heading.size(), kHeadingWidth));
            ok = ctx.put(handle, key, record.data(), record.size(), std::string("list heading ") + kind);
        }
        if (!ok) break;
    }
    close_file(handle);
}

void write_territories(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node all = description["territories"];
    if (!all) return;
    const int handle = ctx.open("VOLUME.SYS");
    if (handle == 0) return;
    for (const YAML::Node& entry : all) {
        const DatabaseDirs* db = entry_database(entry, "territories", ctx);
        if (db == nullptr) break;
        const YAML::Node areas = entry["areas"];
        if (!areas || areas.size() > kTerritories) {
            ctx.fail("territories: areas, at most 100");
            break;
        }
        std::string key;
        std::vector<unsigned char> record = volume_record("41", *db, kTerritories * kTerritoryBytes, &key);
        unsigned char* at = record.data() + 2 + kKeyBytes;
        bool ok = true;
        for (const YAML::Node& t : areas) {
            if (text(t, "low").empty() || text(t, "rep").size() > 3) {
                ctx.fail("territories: each {low, high, rep} with a low zip and a rep of 3 characters at most");
                ok = false;
                break;
            }
            put_text(at, 10, text(t, "low"));
            put_text(at + 10, 10, text(t, "high"));
            put_text(at + 20, 3, text(t, "rep"));
            at += kTerritoryBytes;
        }
        if (!ok || !ctx.put(handle, key, record.data(), record.size(), "territories")) break;
    }
    close_file(handle);
}

// After the database settings, in VOLUME.SYS.

}  // namespace sampledb
