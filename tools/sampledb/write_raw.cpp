// The "records" section: records given byte by byte, for files and record
// kinds that no typed section covers yet, and for test fixtures that need
// an exact or a damaged record.
#include <cstring>
#include <vector>

#include "lib/files/file_table.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

// The DOS path of a file named in a record entry: a file of a database
// directory lies there, anything else in the installation directory.
std::string file_path(const YAML::Node& d, const YAML::Node& r, const BuildContext& ctx) {
    const std::string name = text(r, "file");
    const std::string db_name = text(r, "database");
    for (const YAML::Node& f : d["files"]) {
        // The first entry with this name decides; later ones are not looked at.
        if (text(f, "name") != name) continue;
        const std::string where = text(f, "where", "install");
        if (where == "install" || ctx.databases.empty()) break;
        // The first database is the fallback when the record names none or an unknown one.
        const DatabaseDirs* db = &ctx.databases.front();
        for (const DatabaseDirs& each : ctx.databases)
            if (each.name == db_name) db = &each;
        return BuildContext::join(BuildContext::dir_for(*db, where), name);
    }
    return name;
}

// Reads two digits at a time and lets blanks stand between pairs, as in "0A 1B".
std::vector<unsigned char> hex_bytes(const std::string& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            // Stepping back one and then adding two moves on by a single character. At index 0 the
            // unsigned value wraps round and the addition brings it to 1.
            --i;
            continue;
        }
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Overlays one value on the record. The first kind present, in the order tested, is used; "at"
// counts from the start of the record, so 0 and 1 are the length word.
bool apply_field(std::vector<unsigned char>& rec, const YAML::Node& f, BuildContext& ctx) {
    const auto at = static_cast<size_t>(number(f, "at"));
    std::vector<unsigned char> bytes;
    if (f["text"]) {
        const std::string t = f["text"].as<std::string>();
        const auto width = static_cast<size_t>(number(f, "width", static_cast<long>(t.size())));
        // Text is padded with blanks or cut to the width: "ABC" with width 5 gets two blanks, with
        // width 2 it becomes "AB".
        bytes.assign(width, ' ');
        std::memcpy(bytes.data(), t.data(), t.size() < width ? t.size() : width);
    } else if (f["u8"]) {
        bytes.push_back(static_cast<unsigned char>(f["u8"].as<int>()));
    } else if (f["u16"]) {
        const auto v = static_cast<uint16_t>(f["u16"].as<int>());
        // Low byte first: 258 is stored as 02 01.
        bytes = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    } else if (f["u32"]) {
        const auto v = static_cast<uint32_t>(f["u32"].as<long>());
        bytes.resize(4);
        std::memcpy(bytes.data(), &v, 4);
    } else if (f["f64"]) {
        const double v = f["f64"].as<double>();
        bytes.resize(8);
        std::memcpy(bytes.data(), &v, 8);
    } else if (f["hex"]) {
        bytes = hex_bytes(f["hex"].as<std::string>());
    }
    // A field may end exactly at the record's end: in 10 bytes a u16 fits at 8 but not at 9.
    if (at + bytes.size() > rec.size()) {
        ctx.fail("a field at " + std::to_string(at) + " runs past the record's length");
        return false;
    }
    std::memcpy(rec.data() + at, bytes.data(), bytes.size());
    return true;
}

}  // namespace

void write_raw(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& r : d["records"]) {
        const std::string path = file_path(d, r, ctx);
        const auto length = static_cast<size_t>(number(r, "length", 0));
        // Two bytes hold the length word itself, and 65535 is the most that word can express.
        if (length < 2 || length > 65535) {
            ctx.fail(path + ": a record needs a length of 2 to 65535");
            return;
        }
        std::vector<unsigned char> rec(length, 0);
        // Only the first character of "fill" is used, and it starts behind the length word.
        if (r["fill"]) std::memset(rec.data() + 2, r["fill"].as<std::string>()[0], length - 2);
        rec[0] = static_cast<unsigned char>(length & 0xFF);
        rec[1] = static_cast<unsigned char>(length >> 8);
        for (const YAML::Node& f : r["fields"])
            if (!apply_field(rec, f, ctx)) return;
        // A declared length word may differ from the bytes sent (damaged records).
        if (r["length_word"]) {
            // Set after the fields so that it has the last word, while put_bytes still gets the
            // real size.
            const auto w = static_cast<uint16_t>(r["length_word"].as<int>());
            rec[0] = static_cast<unsigned char>(w & 0xFF);
            rec[1] = static_cast<unsigned char>(w >> 8);
        }
        const int h = ctx.open(path);
        if (h == 0) return;
        std::string key = text(r, "key");
        // Without a given key, the bytes after the length word serve, up to the first zero byte
        // and at most 99: a length of 50 allows 48, a length of 200 allows 99.
        if (key.empty()) key.assign(reinterpret_cast<const char*>(rec.data() + 2), strnlen(reinterpret_cast<const char*>(rec.data() + 2), length - 2 < 99 ? length - 2 : 99));
        if (!ctx.put_bytes(h, key, rec.data(), rec.size(), path + " record " + key)) return;
    }
}

}  // namespace sampledb
