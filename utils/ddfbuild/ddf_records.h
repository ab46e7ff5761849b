// The record manager's data-dictionary records as ddfbuild writes them:
// file.ddf (98 bytes a data file), field.ddf (32 a field) and index.ddf
// (10 a key segment), and the key by which a field's name is looked up.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDdfNameSize = 20;
constexpr size_t kDdfLocationSize = 64;
constexpr uint16_t kFirstDdfId = 100;
constexpr uint16_t kFirstSegmentFlags = 178;
constexpr uint16_t kNextSegmentFlags = 162;

enum DdfDataType : uint8_t { kDdfString = 0, kDdfInteger = 1, kDdfFloat = 2, kDdfNote = 12 };

#pragma pack(push, 1)
struct DdfFileRecord {
    uint16_t file_id;
    char name[kDdfNameSize];
    char location[kDdfLocationSize];
    unsigned char zero[12];
};
static_assert(sizeof(DdfFileRecord) == 98);
static_assert(offsetof(DdfFileRecord, name) == 2);
static_assert(offsetof(DdfFileRecord, location) == 22);
static_assert(offsetof(DdfFileRecord, zero) == 86);

struct DdfFieldRecord {
    uint16_t field_id;
    uint16_t file_id;
    char name[kDdfNameSize];
    uint8_t data_type;
    uint16_t offset;                 // from the record's first byte, the length word included
    uint16_t size;
    uint8_t decimals;
    uint16_t flags;                  // 1 for the upper-case types (FieldType 1, 3, 4)
};
static_assert(sizeof(DdfFieldRecord) == 32);
static_assert(offsetof(DdfFieldRecord, file_id) == 2);
static_assert(offsetof(DdfFieldRecord, name) == 4);
static_assert(offsetof(DdfFieldRecord, data_type) == 24);
static_assert(offsetof(DdfFieldRecord, offset) == 25);
static_assert(offsetof(DdfFieldRecord, size) == 27);
static_assert(offsetof(DdfFieldRecord, decimals) == 29);
static_assert(offsetof(DdfFieldRecord, flags) == 30);

struct DdfIndexRecord {
    uint16_t file_id;
    uint16_t field_id;
    uint16_t key_number;
    uint16_t segment;
    uint16_t flags;
};
static_assert(sizeof(DdfIndexRecord) == 10);
static_assert(offsetof(DdfIndexRecord, field_id) == 2);
static_assert(offsetof(DdfIndexRecord, key_number) == 4);
static_assert(offsetof(DdfIndexRecord, segment) == 6);
static_assert(offsetof(DdfIndexRecord, flags) == 8);

// field.ddf key path 3: the file id, then the field's name.
struct DdfFieldNameKey {
    uint16_t file_id;
    char name[kDdfNameSize];
};
static_assert(sizeof(DdfFieldNameKey) == 22);
#pragma pack(pop)

// field.ddf's key path of the file id and name.
constexpr int16_t kFieldNameKeyPath = 3;
