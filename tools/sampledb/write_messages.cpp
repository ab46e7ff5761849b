// The "messages" and "help" sections: the numbered texts of MESSAGES.SYS
// and the help pages of HELP.SYS, in the installation directory. Texts are
// UTF-8 in the description and stored as code page 437.
//
//   messages:                      # number: printf format (85 bytes at most)
//     17: "Do you want to stop the program? (Y/N)"
//     44: "There is no printer record for %s"
//   help:                          # id: page (ids are 6 characters)
//     FK-017:
//       previous: ""               # blank: no link
//       next: FK-018
//       row: 5                     # the first line's row (default 5)
//       column: 3                  # the lines' column (default 3)
//       lines:                     # each placed by an ESC column row prefix
//         - "Dial Phone"
//         - ""
//       at: [{column: 30, row: 19, text: "PgDn: more"}]   # optional extras
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/files/file_table.h"
#include "lib/messages/message_records.h"
#include "platform/video/cp437.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

constexpr size_t kMessageTextRoom = sizeof(MessageRecord::text) - 1;
constexpr size_t kHelpTextRoom = sizeof(HelpRecord::text) - 1;

void write_message_texts(const YAML::Node& section, BuildContext& ctx) {
    const int handle = ctx.open("MESSAGES.SYS");
    if (handle == 0) return;
    for (const auto& kv : section) {
        const int number = kv.first.as<int>();
        const std::string text = utf8_to_cp437(kv.second.as<std::string>());
        if (number < 0 || number > 9999 || text.size() > kMessageTextRoom) {
            ctx.fail("message " + std::to_string(number) + ": a number of 0 to 9999 and a text of at most " +
                     std::to_string(kMessageTextRoom) + " bytes");
            break;
        }
        MessageRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.length = static_cast<uint16_t>(kMessageTextOffset + text.size() + 1);
        char key[8];
        std::snprintf(key, sizeof key, "%04d", number);
        std::memcpy(rec.key, key, kMessageKeyLength);
        std::memcpy(rec.text, text.data(), text.size());
        if (!ctx.put(handle, key, &rec, "message " + std::string(key))) break;
    }
    close_file(handle);
}

// ESC, column, row: the place of the next character.
void place(std::string& out, long column, long row) {
    out += static_cast<char>(kHelpPlaceByte);
    out += static_cast<char>(column);
    out += static_cast<char>(row);
}

std::string help_text(const YAML::Node& page) {
    std::string out;
    const long column = number(page, "column", 3);
    long row = number(page, "row", 5);
    for (const auto& line : page["lines"]) {
        place(out, column, row++);
        out += utf8_to_cp437(line.as<std::string>());
    }
    for (const auto& extra : page["at"]) {
        place(out, number(extra, "column"), number(extra, "row"));
        out += utf8_to_cp437(text(extra, "text"));
    }
    return out;
}

void write_help_pages(const YAML::Node& section, BuildContext& ctx) {
    const int handle = ctx.open("HELP.SYS");
    if (handle == 0) return;
    for (const auto& kv : section) {
        const std::string id = kv.first.as<std::string>();
        const std::string body = help_text(kv.second);
        if (id.empty() || id.size() > kHelpIdLength || body.size() > kHelpTextRoom) {
            ctx.fail("help page " + id + ": an id of 1 to 6 characters and a text of at most " +
                     std::to_string(kHelpTextRoom) + " bytes");
            break;
        }
        HelpRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.length = static_cast<uint16_t>(kHelpTextOffset + body.size() + 1);
        put_text(rec.id, sizeof rec.id, id);
        put_text(rec.previous, sizeof rec.previous, text(kv.second, "previous"));
        put_text(rec.next, sizeof rec.next, text(kv.second, "next"));
        std::memcpy(rec.text, body.data(), body.size());
        if (!ctx.put(handle, std::string(rec.id, sizeof rec.id), &rec, "help page " + id)) break;
    }
    close_file(handle);
}

}  // namespace

void write_messages(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node m = description["messages"];
    const YAML::Node h = description["help"];
    if ((m && !m.IsMap()) || (h && !h.IsMap())) {
        ctx.fail("messages and help: each a map (number: text, id: page)");
        return;
    }
    if (m) write_message_texts(m, ctx);
    if (h) write_help_pages(h, ctx);
}

}  // namespace sampledb
