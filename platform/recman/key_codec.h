// The shape of a record-manager file (record length, key paths and their
// segments, the collating sequence) and the translation of key bytes into
// the bytes the indexes compare with memcmp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/recman/recman.h"

namespace recman::detail {

struct KeySegment {
    uint16_t offset;       // from byte 0 of the record
    uint16_t length;
    uint16_t flags;
    uint8_t type;          // extended type, or the one the old flags imply
    uint8_t null_value;
};

struct KeyPath {
    std::vector<KeySegment> segments;
    uint16_t length = 0;   // all segments together
    uint16_t extent = 0;   // bytes of record needed to hold the key
    bool duplicates = false;
    bool nullable = false;
    uint8_t null_value = 0;
};

struct FileShape {
    FileSpec spec{};
    std::vector<KeySpec> key_specs;   // one per segment, as created
    std::vector<KeyPath> paths;
    bool has_sequence = false;
    CollatingSequence sequence{};
    uint16_t min_record = 0;          // shortest record an insert may give

    bool variable_length() const { return (spec.flags & kFileVariableLength) != 0; }
};

// Reads the create format (file spec, key specs, optional sequence).
// Returns 0 or the record manager's status for the first fault found.
int parse_shape(const uint8_t* data, size_t length, FileShape& out);

// The create format again, as stored in the file and answered by stat.
std::string encode_shape(const FileShape& shape);

// The key bytes of `path` as they stand in the record (what a get puts in
// the key buffer). `out` receives path.length bytes.
void raw_key(const KeyPath& path, const uint8_t* record, size_t record_length, uint8_t* out);

// Raw key bytes translated for comparison: collating sequence, descending
// segments, numbers turned big-endian with their sign flipped. False when
// the key is null (all bytes the null value on a null path): not indexed,
// unless `null_too` asks for the translation all the same (a search key).
bool collate_key(const FileShape& shape, const KeyPath& path, const uint8_t* raw, std::string& out,
                 bool null_too = false);

}  // namespace recman::detail
