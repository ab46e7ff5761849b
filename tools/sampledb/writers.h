// The sample builder's writers: each writes the files of one section of the
// description. The writers run in the order of their table
// (writer_table.cpp), the file layout first.
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "tasks/records/condition_records.h"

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
    std::vector<DatabaseDirs> databases;   // from the "databases" section (--add: from VOLUME.SYS)
    std::vector<std::string> errors;
    // --add: the files exist and stations may be using them. Writers then
    // write a definition's header last (a station sees it whole or not at
    // all) and delete the records a replaced definition no longer has.
    bool adding = false;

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
    // Hands the errors on: 0 when there were none, else 1.
    int handed_on(std::vector<std::string>* out) const {
        out->insert(out->end(), errors.begin(), errors.end());
        return errors.empty() ? 0 : 1;
    }
};

// The writers work inside the directory being written: the current
// directory for as long as this lives.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
private:
    std::filesystem::path old_;
};

using WriterFunction = void (*)(const YAML::Node& description, BuildContext& context);

struct Writer {
    const char* name;
    WriterFunction write;
};

// Every writer, in the order they run.
const std::vector<Writer>& writers_in_order();

// A check runs over the whole description before anything is written, so
// a description it refuses leaves no file behind. Record refusals with
// ctx.fail; ctx has its databases but no open file.
using CheckFunction = void (*)(const YAML::Node& description, BuildContext& context);
const std::vector<CheckFunction>& description_checks();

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

// A section that --add brings to an existing database: the header record
// of each of its entries, which --add refuses to write over unless asked
// to replace it. `writer` is the name of the section's writer in the table.
struct StoredHeader {
    std::string what;   // "report STATES", for messages
    std::string file;   // DOS path of the file that holds it
    std::string key;
};
using HeaderFunction = bool (*)(const YAML::Node& entry, BuildContext& ctx, StoredHeader* out);
struct AddableSection {
    const char* section;
    const char* writer;
    HeaderFunction header;
};
const std::vector<AddableSection>& addable_sections();

// The writers, the checks and the header finders, each in write_<what>.cpp.
void write_layout(const YAML::Node& d, BuildContext& ctx);
void write_users(const YAML::Node& d, BuildContext& ctx);
void write_dictionaries(const YAML::Node& d, BuildContext& ctx);
void write_codes(const YAML::Node& d, BuildContext& ctx);
void check_codes(const YAML::Node& d, BuildContext& ctx);
void write_records(const YAML::Node& d, BuildContext& ctx);
void write_forms(const YAML::Node& d, BuildContext& ctx);
void write_codes_sys(const YAML::Node& d, BuildContext& ctx);
void write_screens(const YAML::Node& d, BuildContext& ctx);
void write_messages(const YAML::Node& d, BuildContext& ctx);
void write_settings(const YAML::Node& d, BuildContext& ctx);
void write_pick_lists(const YAML::Node& d, BuildContext& ctx);
void write_list_headings(const YAML::Node& d, BuildContext& ctx);
void write_territories(const YAML::Node& d, BuildContext& ctx);
void write_output(const YAML::Node& d, BuildContext& ctx);
void write_tasks(const YAML::Node& d, BuildContext& ctx);
bool task_list_header(const YAML::Node& entry, BuildContext& ctx, StoredHeader* out);
// Condition lines A to Z of a "conditions" list, as task lists give them.
bool fill_condition_lines(const YAML::Node& lines, ConditionLine* out, BuildContext& ctx);
void write_reports(const YAML::Node& d, BuildContext& ctx);
bool report_header(const YAML::Node& entry, BuildContext& ctx, StoredHeader* out);
void write_exports(const YAML::Node& d, BuildContext& ctx);
void write_imports(const YAML::Node& d, BuildContext& ctx);
void write_letters(const YAML::Node& d, BuildContext& ctx);
void write_word_processor_office(const YAML::Node& d, BuildContext& ctx);
bool letter_header(const YAML::Node& entry, BuildContext& ctx, StoredHeader* out);
void write_raw(const YAML::Node& d, BuildContext& ctx);
void write_comm_files(const YAML::Node& d, BuildContext& ctx);

}  // namespace sampledb
