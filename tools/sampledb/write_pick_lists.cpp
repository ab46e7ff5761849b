// The "pick_lists" section: the columns of the lettered lists that picking
// by hand shows (VOLUME.SYS "07" for contacts, "37" for companies, each
// followed by the database name), the fields named as in the dictionary.
//
//   pick_lists:
//     - database: DEMO             # default: the first
//       companies: false           # true: the company list ("37")
//       columns:                   # up to 8, in order
//         - {field: Last Name}     # by name or number (21 on)
//         - {field: Company Name, width: 24}   # width: default the field's length (numbers 10)
#include <cstring>
#include <vector>

#include "lib/dictionary/field_types.h"
#include "lib/files/file_table.h"
#include "lib/settings/settings_records.h"
#include "tasks/selection/hand_pick.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

constexpr char kContactListKind[] = "07";
constexpr char kCompanyListKind[] = "37";
constexpr int kNumberWidth = 10;

bool is_number(uint8_t type) { return type == kNumeric || type == kDollar || type == kPercent; }

}  // namespace

void write_pick_lists(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node all = description["pick_lists"];
    if (!all) return;
    const int handle = ctx.open("VOLUME.SYS");
    if (handle == 0) return;
    for (const YAML::Node& list : all) {
        const DatabaseDirs* db = database_named(ctx, text(list, "database"));
        if (!db) {
            ctx.fail("pick_lists: no database '" + text(list, "database") + "'");
            break;
        }
        const bool companies = list["companies"] && list["companies"].as<bool>();
        const std::vector<DictField> fields =
            dictionary_fields(dictionary_section(description, db->name), !companies, ctx);
        const YAML::Node columns = list["columns"];
        if (columns.size() > static_cast<size_t>(kPickColumns)) {
            ctx.fail("a pick list shows at most 8 columns");
            break;
        }
        unsigned char record[kPickLayoutOffset + sizeof(PickListLayout)];
        std::memset(record, ' ', sizeof record);
        PickListLayout layout{};
        for (size_t i = 0; i < columns.size(); ++i) {
            int n = 0;
            const DictField* f = field_named_or_numbered(fields, columns[i]["field"].as<std::string>(""), &n);
            if (f == nullptr) {
                ctx.fail("pick_lists: no field " + columns[i]["field"].as<std::string>(""));
                return;
            }
            layout.offsets[i] = static_cast<uint16_t>(f->at - 2);
            layout.widths[i] = static_cast<uint16_t>(number(columns[i], "width", is_number(f->type) ? kNumberWidth : f->length));
            layout.decimals[i] = f->decimals;
            layout.types[i] = f->type;
        }
        const KeyText key = volume_key(companies ? kCompanyListKind : kContactListKind, db->name);
        const uint16_t length = sizeof record;
        std::memcpy(record, &length, sizeof length);
        std::memcpy(record + 2, key.c_str(), 12);
        std::memcpy(record + kPickLayoutOffset, &layout, sizeof layout);
        if (!ctx.put(handle, key.c_str(), record, "VOLUME.SYS pick list " + db->name)) break;
    }
    close_file(handle);
}

// After the database settings, in VOLUME.SYS.

}  // namespace sampledb
