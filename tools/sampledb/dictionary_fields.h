// The field lists of the "dictionaries" section as the sample writers use
// them: the standard fixed-part fields of contacts and companies, the user
// fields after them, and storing a described value into a record.
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledb/writers.h"

namespace sampledb {

struct DictField {
    std::string name;                // as stored: at most 15 characters
    uint8_t type = 0;                // FieldType
    uint8_t length = 0;
    uint8_t decimals = 0;
    uint16_t at = 0;                 // offset in the record (length word at 0)
    char code_table = 0;             // the code-table letter of a coded field
    int16_t width = 0;               // the field definition's width
};

// The database a section entry names ("database"; default the first), or nullptr.
const DatabaseDirs* database_named(const BuildContext& ctx, const std::string& name);

// The dictionary entry of "dictionaries" for a database, or a null node.
YAML::Node dictionary_section(const YAML::Node& description, const std::string& database);

// The fields of the contact (DDB.SYS) or company (DCB.SYS) dictionary in
// field order, field 21 first; problems go to ctx.fail.
std::vector<DictField> dictionary_fields(const YAML::Node& dictionary, bool contact, BuildContext& ctx);

// The field with this name (case-insensitive), or nullptr.
const DictField* field_named(const std::vector<DictField>& fields, const std::string& name);
// The field a description names by its name or by its number (21 on), or
// nullptr; *number receives its field number.
const DictField* field_named_or_numbered(const std::vector<DictField>& fields, const std::string& given, int* number);

// A screen form's description with the fields that name a dictionary
// field (`field: NAME`) filled in: record 1, the field's offset (from the
// byte after the length word), type letter and the length a form shows it
// in (a number's digits, a phone's 20), unless the entry gives them. A
// null node after an unknown name (the error is in ctx).
YAML::Node with_dictionary_fields(const YAML::Node& form, const std::vector<DictField>& fields, BuildContext& ctx);

// Stores a value given as text into the record by the field's type:
// numbers as their binary forms, text blank-padded (zoned right-aligned).
bool put_field_value(unsigned char* record, const DictField& field, const std::string& value, BuildContext& ctx);

}  // namespace sampledb
