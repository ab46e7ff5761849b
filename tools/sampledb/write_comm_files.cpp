// The "comm_files" section: the comm file compdesk is started with, one
// per entry, filled as the menu program fills it: from the user's entry of
// MENU.SYS, the database's VOLUME.SYS records (database record, contact
// key set-up, access list) and PARM.SYS, as the build has just written
// them. Each file is made with mode 0600 (it carries the user's rights).
// A user whom the database's access list does not name gets none, as the
// menu program would start no desk for that user.
//
//   comm_files:
//     - user: ANN                  # a user of MENU.SYS: name and colours
//       file: ANN.CMM              # default: the user id and ".CMM", beside MENU.SYS
//       database: DEMO             # default: the first database
//       task_list: DESKDAY         # the company task list compdesk runs
//       dos_commands: Y            # default: PARM.SYS's permission
//       multi_user: 2              # default 1 (single user)
//       modem: {present: N, port: 0, setup: ["ATZ", "ATX4"]}
//       letters_option: N
//       printer_form: "******"     # the form in the printer
//       find_key: 0                # key path the find screens start with
//       new_numbers: N             # Y: new numbers without asking
//       number_prefix: ""
//       work_file: ""              # the activity listing's work file
//       colours: [11, 14, 15, 12, 1]   # default: the user's
//       pending_macro: 'F2 "Smith" Enter'   # key-script tokens typed at start
#include <algorithm>
#include <cctype>
#include <cstring>

#include "desk/comm_block.h"
#include "lib/files/file_table.h"
#include "lib/records/record_text.h"
#include "lib/settings/settings_records.h"
#include "platform/dos/file_system.h"
#include "platform/dos/plain_file.h"
#include "platform/dos/private_file.h"
#include "platform/keyboard/key_script.h"
#include "tasks/login/user_table.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

constexpr int kFullLevel = 96;

char yes_no(const YAML::Node& n, const char* key, char fallback) {
    const std::string t = text(n, key);
    return t.empty() ? fallback : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
}

// The user's MENU.SYS entry; false when the user tables do not hold it.
bool find_user(const std::string& id, UserEntry& out, BuildContext& ctx) {
    const int menu = ctx.open("MENU.SYS");
    if (menu == 0) return false;
    for (int t = 0; t < 2; ++t) {
        UserTableRecord table{};
        if (read_user_table(menu, t, table) != 0) continue;
        for (const UserEntry& e : table.users) {
            if (std::string(field_text(e.user_id)) == id) {
                out = e;
                return true;
            }
        }
    }
    return false;
}

// Reads a VOLUME.SYS record of the database into a zero-filled buffer;
// false when it is not there.
template <typename Record>
bool read_volume(int volume, const char* kind, const std::string& database, Record& out) {
    std::memset(&out, 0, sizeof out);
    return read_record(volume, volume_key(kind, database).c_str(), &out, sizeof out) == 0;
}

void put_macro(CommBlock& b, const std::string& tokens, const std::string& who, BuildContext& ctx) {
    const KeyScript script = parse_key_script(tokens);
    if (!script.error.empty()) {
        ctx.fail("comm file of " + who + ": pending_macro: " + script.error);
        return;
    }
    if (script.keys.size() > kPendingMacroCodes) {
        ctx.fail("comm file of " + who + ": the pending macro holds at most 512 keys");
        return;
    }
    for (size_t i = 0; i < script.keys.size(); ++i) {
        if (script.keys[i] > 0xFFFF) {
            ctx.fail("comm file of " + who + ": a pending macro holds keys only");
            return;
        }
        b.pending_macro[i] = static_cast<uint16_t>(script.keys[i]);
    }
}

bool write_comm_block(const std::string& name, const CommBlock& block, BuildContext& ctx) {
    dos::remove_file(name);   // a rebuild writes it new, with its own mode
    const int fd = dos::create_private_file(name);
    if (fd < 0) {
        ctx.fail("cannot create the comm file " + name);
        return false;
    }
    const bool whole = dos::write_block(fd, 0, &block, sizeof block) == static_cast<long>(sizeof block);
    dos::close_block_file(fd);
    if (!whole) ctx.fail("cannot write the comm file " + name);
    return whole;
}

void write_comm_file(const YAML::Node& c, BuildContext& ctx) {
    const std::string id = text(c, "user");
    UserEntry user{};
    if (id.empty() || !find_user(id, user, ctx)) {
        ctx.fail("comm file: no user " + id + " in MENU.SYS");
        return;
    }
    const std::string db_name = text(c, "database", ctx.databases.empty() ? "" : ctx.databases.front().name);
    const int volume = ctx.open("VOLUME.SYS");
    if (volume == 0) return;
    DatabaseRecord db{};
    if (!read_volume(volume, kDatabaseKind, db_name, db)) {
        ctx.fail("comm file of " + id + ": no database record for " + db_name);
        return;
    }
    CommBlock b{};
    std::memset(b.menu_head, ' ', sizeof b.menu_head);
    std::memset(b.menu_number, ' ', sizeof b.menu_number);
    std::memcpy(b.option_letters, db.option_flags, sizeof b.option_letters);
    put_text(b.number_prefix, sizeof b.number_prefix, text(c, "number_prefix"));
    put_text(b.database_name, sizeof b.database_name, db_name);
    std::memcpy(b.company_name, db.title, sizeof b.company_name);
    std::memcpy(b.data_dir, db.data_dir, sizeof b.data_dir);
    std::memcpy(b.activity_dir, db.activity_dir, sizeof b.activity_dir);
    std::memcpy(b.definitions_dir, db.definitions_dir, sizeof b.definitions_dir);
    const YAML::Node modem = c["modem"];
    const YAML::Node setup = modem ? modem["setup"] : YAML::Node();
    put_text(b.modem_setup_1, sizeof b.modem_setup_1, setup && setup.size() > 0 ? setup[0].as<std::string>() : "");
    put_text(b.modem_setup_2, sizeof b.modem_setup_2, setup && setup.size() > 1 ? setup[1].as<std::string>() : "");
    std::memcpy(b.default_country, db.default_country, sizeof b.default_country);
    b.company_file = db.company_file_in_use;
    const std::string list = text(c, "task_list");
    std::memcpy(b.task_list_key, list.data(), std::min(list.size(), size_t{10}));
    std::memcpy(b.user_name, user.name, sizeof b.user_name);

    // The access list decides the group letter, the level and record security.
    AccessListRecord access{};
    char group = ' ';
    int16_t level = kFullLevel;
    const bool secured = read_volume(volume, kAccessListKind, db_name, access);
    if (secured) {
        bool listed = false;
        for (const AccessEntry& e : access.entries) {
            if (std::string(field_text(e.user_id, sizeof e.user_id)) != id) continue;
            group = e.group;
            level = e.access_level > kFullLevel ? static_cast<int16_t>(kFullLevel) : e.access_level;
            listed = true;
            break;
        }
        // The menu program starts no desk for a user the list refuses.
        if (!listed) return;
    }
    std::memcpy(b.user_code, user.user_id, 3);
    b.user_code[3] = group;
    put_text(b.printer_form, 6, text(c, "printer_form", "******"));
    b.find_key_digit = static_cast<char>('0' + number(c, "find_key", 0));
    put_text(b.work_file_name, sizeof b.work_file_name, text(c, "work_file"));

    SystemParameters parameters{};
    const int parm = ctx.open("PARM.SYS");
    const bool dos_default = parm == 0 || read_record(parm, kSystemParametersKey, &parameters, sizeof parameters) != 0 ||
                             parameters.dos_commands != 'N';
    b.option_words[kOptionDosCommands] = yes_no(c, "dos_commands", dos_default ? 'Y' : 'N') == 'Y' ? 1 : 0;
    b.option_words[kOptionRecordSecurity] = secured ? 1 : 0;
    b.option_words[kOptionModemPresent] = yes_no(modem, "present", 'N') == 'Y' ? 1 : 0;
    b.option_words[kOptionFormal] = db.salutation_style == 'F' ? 1 : 0;
    b.option_words[kOptionLetters] = yes_no(c, "letters_option", 'N') == 'Y' ? 1 : 0;
    b.follow_up_rule = static_cast<int16_t>(db.follow_up_rule >= '0' && db.follow_up_rule <= '9' ? db.follow_up_rule - '0' : 1);
    const YAML::Node colours = c["colours"];
    for (int i = 0; i < kCommColours; ++i)
        b.colours[i] = colours && colours.size() > static_cast<size_t>(i) ? static_cast<int16_t>(colours[i].as<int>())
                                                                          : user.colours[i];
    b.multi_user = static_cast<int16_t>(number(c, "multi_user", 1));
    b.modem_port = static_cast<int16_t>(number(modem, "port", 0));
    b.access_level = level;
    b.clear_attribute = static_cast<int16_t>(b.colours[4] * 16);
    b.new_numbers_unasked = yes_no(c, "new_numbers", 'N');
    read_volume(volume, kContactKeySetupKind, db_name, b.contact_key_setup);
    b.output.destination = kNoDestination;
    put_macro(b, text(c, "pending_macro"), id, ctx);
    if (!ctx.errors.empty()) return;
    write_comm_block(text(c, "file", id + ".CMM"), b, ctx);
}

}  // namespace

void write_comm_files(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& c : d["comm_files"]) {
        write_comm_file(c, ctx);
        if (!ctx.errors.empty()) return;
    }
}

// After the raw records, so that the comm files show VOLUME.SYS as built.

}  // namespace sampledb
