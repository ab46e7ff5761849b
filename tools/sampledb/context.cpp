// The writers' shared helpers: paths, opening files and storing records
// through the file layer, and reading values from the description.
#include <cstring>

#include "lib/files/file_table.h"
#include "tools/sampledb/writers.h"

namespace sampledb {

// An empty dir leaves the file name alone, and a dir ending in a backslash or colon gets no second
// separator: DATA and P1.DAT give DATA\P1.DAT, C: and P1.DAT give C:P1.DAT.
std::string BuildContext::join(const std::string& dir, const std::string& file) {
    if (dir.empty()) return file;
    if (dir.back() == '\\' || dir.back() == ':') return dir + file;
    return dir + "\\" + file;
}

// An unknown `where` gives an empty path, which join turns into the bare file name.
std::string BuildContext::dir_for(const DatabaseDirs& db, const std::string& where) {
    if (where == "data") return db.data_dir;
    if (where == "activity") return db.activity_dir;
    if (where == "definitions") return db.definitions_dir;
    return std::string();
}

// A file that is already open counts as success. On failure the reason is recorded through fail
// and 0 is returned.
int BuildContext::open(const std::string& dos_path) {
    int handle = 0;
    int16_t st = open_file(&handle, dos_path.c_str(), kModeNormal);
    if (st != 0 && st != kAlreadyOpen) {
        fail("cannot open " + dos_path + ": status " + std::to_string(st));
        return 0;
    }
    return handle;
}

bool BuildContext::put(int handle, const std::string& key, const void* record, size_t size, const std::string& what) {
    int16_t st = write_record(handle, key.c_str(), record, size);
    if (st != 0) {
        fail("cannot write " + what + ": status " + std::to_string(st));
        return false;
    }
    return true;
}

bool BuildContext::put_bytes(int handle, const std::string& key, const void* bytes, size_t length,
                             const std::string& what) {
    int16_t st = write_record_bytes(handle, key.c_str(), bytes, length);
    if (st != 0) {
        fail("cannot write " + what + ": status " + std::to_string(st));
        return false;
    }
    return true;
}

// A missing key, a node that is no map and a value that is no scalar all give the fallback; an
// empty scalar is returned as it is.
std::string text(const YAML::Node& n, const char* key, const std::string& fallback) {
    if (!n || !n.IsMap()) return fallback;
    const YAML::Node v = n[key];
    return v && v.IsScalar() ? v.as<std::string>() : fallback;
}

// Falls back as text does, but a scalar that is not a number throws a YAML exception, which build
// and add turn into an error.
long number(const YAML::Node& n, const char* key, long fallback) {
    if (!n || !n.IsMap()) return fallback;
    const YAML::Node v = n[key];
    return v && v.IsScalar() ? v.as<long>() : fallback;
}

// Fills the whole width with blanks first and writes no terminating zero: AB in a width of 4
// becomes AB and two blanks. Longer values are cut.
void put_text(void* field, size_t width, const std::string& value) {
    auto* out = static_cast<char*>(field);
    std::memset(out, ' ', width);
    std::memcpy(out, value.data(), value.size() < width ? value.size() : width);
}

// Low byte first, whatever the host's byte order: 300 is stored as 2C 01. The length must fit in
// 16 bits.
void set_length(void* record, size_t length) {
    auto* r = static_cast<unsigned char*>(record);
    r[0] = static_cast<unsigned char>(length & 0xFF);
    r[1] = static_cast<unsigned char>(length >> 8);
}

}  // namespace sampledb
