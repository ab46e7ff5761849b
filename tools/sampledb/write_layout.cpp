// The "databases" directories, UPPER.ALT and every record-manager file of
// the "files" layout, created with all their key paths through the record
// manager's create and entered in their directory's BTPARMS.SYS.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "lib/files/file_table.h"
#include "lib/files/record_manager.h"
#include "platform/dos/path_mapping.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

// Folds a-z and the accented lower-case letters of code page 437 onto
// their capitals, so keys through it sort and match without case.
recman::CollatingSequence upper_alt() {
    recman::CollatingSequence acs{};
    acs.signature = 0xAC;
    std::memcpy(acs.name, "UPPER   ", 8);
    // Starting from the identity table leaves every byte not remapped below, capitals included,
    // sorting as itself.
    for (int i = 0; i < 256; ++i) acs.table[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) acs.table[c] = static_cast<uint8_t>(c - 32);
    const uint8_t pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    // Only the lower-case byte is remapped. 0x81 becomes 0x9A while 0x9A keeps its own value, so
    // the two compare equal.
    for (const auto& p : pairs) acs.table[p[0]] = p[1];
    return acs;
}

// Matches a substring anywhere in the name, case-sensitively, so "BTPARMS.SYS" counts through
// "PARM". The result matters only for string segments that give no "alt".
bool binary_by_default(const std::string& name) {
    return name.find("DDB") != std::string::npos || name.find("DCB") != std::string::npos ||
           name.find("CODES") != std::string::npos || name.find("PARM") != std::string::npos;
}

// Builds one create buffer in a fixed order: the FileSpec, a KeySpec for each segment, path by
// path, then the collating sequence if a segment uses it. After a successful create it registers
// the file. Each false return follows a ctx.fail.
bool make_file(const YAML::Node& f, const std::string& dos_path, BuildContext& ctx) {
    const std::string name = text(f, "name");
    const auto fixed = static_cast<uint16_t>(number(f, "fixed"));
    // Without "max" the file has fixed-length records, because the flags below depend on max
    // differing from fixed.
    const auto max = static_cast<uint16_t>(number(f, "max", fixed));
    const YAML::Node keys = f["keys"];
    if (!keys || !keys.IsSequence() || keys.size() == 0 || fixed == 0) {
        ctx.fail(name + ": a file needs a fixed length and at least one key path");
        return false;
    }
    std::vector<unsigned char> spec(sizeof(recman::FileSpec));
    recman::FileSpec fs{};
    fs.record_length = fixed;
    fs.page_size = 4096;
    // Counts key paths, not segments: one path of three segments adds 1 here but three KeySpecs to
    // the buffer.
    fs.key_count = static_cast<uint16_t>(keys.size());
    fs.flags = max != fixed ? (recman::kFileVariableLength | recman::kFileFreeSpace10) : 0;
    std::memcpy(spec.data(), &fs, sizeof fs);
    bool any_alternate = false;
    uint16_t key0_length = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        const YAML::Node segments = keys[k];
        for (size_t s = 0; s < segments.size(); ++s) {
            const YAML::Node seg = segments[s];
            recman::KeySpec ks{};
            // Offsets in the description start at 0, key positions at 1: "at: 0" becomes position
            // 1.
            ks.position = static_cast<uint16_t>(number(seg, "at") + 1);
            ks.length = static_cast<uint16_t>(number(seg, "len"));
            // Registration needs the whole length of the first path, so its segments are summed: 2
            // and 6 bytes give 8.
            if (k == 0) key0_length = static_cast<uint16_t>(key0_length + ks.length);
            const std::string type = text(seg, "type", "string");
            // An explicit "alt" wins, even for a numeric type or a name that is binary by default.
            const bool alternate = seg["alt"] ? seg["alt"].as<bool>() : (type == "string" && !binary_by_default(name));
            if (seg["dup"] && seg["dup"].as<bool>()) ks.flags |= recman::kKeyDuplicates;
            if (k > 0) ks.flags |= recman::kKeyModifiable;
            if (alternate) {
                ks.flags |= recman::kKeyAlternate;
                any_alternate = true;
            }
            if (type == "unsigned" || type == "integer") {
                ks.flags |= recman::kKeyExtendedType;
                ks.extended_type = type == "unsigned" ? recman::kTypeUnsignedBinary : recman::kTypeInteger;
            }
            // Marks that the next KeySpec continues this path. Of three segments the first two
            // carry the flag; setting it on the last would join the following path to this one.
            if (s + 1 < segments.size()) ks.flags |= recman::kKeySegmented;
            const auto* b = reinterpret_cast<const unsigned char*>(&ks);
            spec.insert(spec.end(), b, b + sizeof ks);
        }
    }
    // Duplicates are a property of the whole key path.
    if (any_alternate) {
        // Appended once, however many segments refer to it.
        recman::CollatingSequence acs = upper_alt();
        const auto* b = reinterpret_cast<const unsigned char*>(&acs);
        spec.insert(spec.end(), b, b + sizeof acs);
    }
    unsigned char position[kPositionBlockSize] = {};
    char key[256] = {};
    std::snprintf(key, sizeof key, "%s", dos_path.c_str());
    auto len = static_cast<uint16_t>(spec.size());
    int16_t st = call_record_manager(recman::kCreate, position, spec.data(), &len, key, 0);
    if (st != 0) {
        ctx.fail("cannot create " + dos_path + ": status " + std::to_string(st));
        return false;
    }
    // BTPARMS.SYS is the register itself, so it gets no entry.
    if (name != "BTPARMS.SYS") {
        st = register_file(dos_path.c_str(), key0_length, fixed, max);
        if (st != 0) {
            ctx.fail("cannot register " + dos_path + ": status " + std::to_string(st));
            return false;
        }
    }
    return true;
}

}  // namespace

void write_layout(const YAML::Node& d, BuildContext& ctx) {
    const recman::CollatingSequence acs = upper_alt();
    if (std::FILE* out = std::fopen("UPPER.ALT", "wb")) {
        std::fwrite(&acs, sizeof acs, 1, out);
        std::fclose(out);
    } else {
        ctx.fail("cannot write UPPER.ALT");
        return;
    }
    for (const DatabaseDirs& db : ctx.databases)
        for (const std::string& dir : {db.data_dir, db.activity_dir, db.definitions_dir})
            if (!dir.empty()) {
                std::error_code ec;
                // With ec, a failure is returned instead of thrown; a directory that already
                // exists is no error.
                std::filesystem::create_directories(dos::to_linux_path(dir), ec);
            }
    std::set<std::string> made;
    for (const YAML::Node& f : d["files"]) {
        const std::string where = text(f, "where", "install");
        std::vector<std::string> dirs;
        // An empty directory stands for the installation directory and gives one file; any other
        // "where" gives one path per database.
        if (where == "install") dirs.push_back("");
        else
            for (const DatabaseDirs& db : ctx.databases) dirs.push_back(BuildContext::dir_for(db, where));
        for (const std::string& dir : dirs) {
            const std::string path = BuildContext::join(dir, text(f, "name"));
            // The file need not exist yet: weakly_canonical resolves the existing part of the path
            // and normalizes the rest.
            const std::string real = std::filesystem::weakly_canonical(dos::to_linux_path(path)).string();
            // Databases may share a directory. The second path to the same file is skipped, so it
            // is not created twice.
            if (!made.insert(real).second) continue;
            if (!make_file(f, path, ctx)) return;
        }
    }
}

}  // namespace sampledb
