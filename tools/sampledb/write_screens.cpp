// The "screens" section: the desk's record screens in VOLUME.SYS, each a
// screen form (the "forms" section's format) stored under its two-digit
// kind and the database name, the form's bytes from offset 2 on moved 12
// bytes down behind that key.
//
//   screens:
//     - kind: "04"                      # the activity page
//       database: DEMO                  # default: the first database
//       id: ACTVTY                      # the form name at the start of the form
//       keys: {F1: [Help, FK-300]}
//       text: [{row: 7, column: 2, text: "Activity:"}]
//       fields:
//         - {name: Date, row: 7, column: 16, type: D, record: 2, offset: 12, returns: true}
//         - {field: Last Name, row: 15, column: 13}   # a dictionary field: record 1,
//                                                    # its offset, type and length
//   The dictionary is the company's for the company pages "31" to "33",
//   the contact's for the others (dictionary: company|contact chooses).
#include <cstring>
#include <string>
#include <vector>

#include "lib/files/file_table.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

constexpr size_t kScreenKeyBytes = 12;

}  // namespace

void write_screens(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node screens = description["screens"];
    if (!screens) return;
    if (!screens.IsSequence() || ctx.databases.empty()) {
        ctx.fail("screens: a list of record screens of a database");
        return;
    }
    const int handle = ctx.open("VOLUME.SYS");
    if (!handle) return;
    for (const YAML::Node& screen : screens) {
        const std::string kind = text(screen, "kind");
        const std::string database = text(screen, "database", ctx.databases.front().name);
        if (kind.size() != 2) {
            ctx.fail("screens: each screen has a two-digit kind such as \"04\"");
            break;
        }
        const bool company_page = kind == "31" || kind == "32" || kind == "33";
        const bool company = text(screen, "dictionary", company_page ? "company" : "contact") == "company";
        const YAML::Node described = with_dictionary_fields(
            screen, dictionary_fields(dictionary_section(description, database), !company, ctx), ctx);
        if (!described) break;
        const std::vector<unsigned char> form = build_form(described, ctx);
        if (form.empty()) break;
        std::string key = kind + database;
        key.resize(kScreenKeyBytes, ' ');
        std::vector<unsigned char> record(form.size() + kScreenKeyBytes, 0);
        const uint16_t length = static_cast<uint16_t>(record.size());
        std::memcpy(record.data(), &length, sizeof length);
        std::memcpy(record.data() + 2, key.data(), kScreenKeyBytes);
        std::memcpy(record.data() + 2 + kScreenKeyBytes, form.data() + 2, form.size() - 2);
        if (!ctx.put(handle, key, record.data(), record.size(), "screen " + kind + " of " + database)) break;
    }
    close_file(handle);
}

}  // namespace sampledb
