// The sample builder's writers: each writes the files of one section of the
// description. A writer registers itself with SAMPLEDB_WRITER; writers run
// in order of their number, the file layout first.
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace sampledb {

// One database of the installation and the DOS directories of its files.
struct DatabaseDirs {
    std::string name;             // 10 characters at most
    std::string data_dir;         // P1-P3.DAT, DDB.SYS, DCB.SYS ("" = installation)
    std::string activity_dir;     // P4.DAT
    std::string definitions_dir;  // P5-P7.DAT, CP5-CP7.DAT, sort files
};

struct BuildContext {
    std::string root;                      // Linux path being built; the current directory
    std::vector<DatabaseDirs> databases;   // from the "databases" section
    std::vector<std::string> errors;

    // DOS path of `file` in a directory ("" = the installation directory).
    static std::string join(const std::string& dir, const std::string& file);
    // The directory that a layout's "where" names for a database.
    static std::string dir_for(const DatabaseDirs& db, const std::string& where);

    // Opens a file through the file layer; records an error and returns 0 on failure.
    int open(const std::string& dos_path);
    // Writes one record under its key, bounded by its buffer of `size`
    // bytes; records an error on failure. A typed record or a byte array is
    // bounded by its own size.
    bool put(int handle, const std::string& key, const void* record, size_t size, const std::string& what);
    template <typename Record>
        requires std::is_class_v<Record>
    bool put(int handle, const std::string& key, const Record* record, const std::string& what) {
        return put(handle, key, record, sizeof(Record), what);
    }
    template <size_t N>
    bool put(int handle, const std::string& key, const unsigned char (&record)[N], const std::string& what) {
        return put(handle, key, record, N, what);
    }
    // Stores the bytes as they are, whatever their length word says (a
    // damaged record described on purpose).
    bool put_bytes(int handle, const std::string& key, const void* bytes, size_t length, const std::string& what);
    void fail(const std::string& message) { errors.push_back(message); }
};

using WriterFunction = void (*)(const YAML::Node& description, BuildContext& context);

struct Writer {
    const char* name;
    int order;
    WriterFunction write;
};

std::vector<Writer>& writer_registry();

struct WriterRegistration {
    WriterRegistration(const char* name, int order, WriterFunction f) {
        writer_registry().push_back(Writer{name, order, f});
    }
};

// Small readers for description values.
std::string text(const YAML::Node& n, const char* key, const std::string& fallback = "");
long number(const YAML::Node& n, const char* key, long fallback = 0);

// A screen form as it lies in the form block (the "forms" section's form
// format, write_forms.cpp); empty after an error, recorded in ctx.
std::vector<unsigned char> build_form(const YAML::Node& form, BuildContext& ctx);

// Copies `value` blank-padded (or cut) into a fixed-width field.
void put_text(void* field, size_t width, const std::string& value);

// Stores a record's 16-bit length word (little-endian) in its first two bytes.
void set_length(void* record, size_t length);

}  // namespace sampledb

#define SAMPLEDB_WRITER(name, order, function) \
    static const ::sampledb::WriterRegistration sampledb_writer_##name(#name, order, function)
