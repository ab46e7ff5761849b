// The common head of the definition records of P5.DAT and CP5.DAT
// (reports, letters, exports, imports, transfers); each kind's own fields
// follow it and belong to that kind's module.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDefinitionBufferSize = 704;

enum class DefinitionKind : char {
    Report = 'R',
    Letter = 'L',
    Export = 'E',
    Import = 'I',
    Transfer = 'X',
};

#pragma pack(push, 1)
struct DefinitionHeader {
    uint16_t length;
    char kind;                       // a DefinitionKind letter; with the code, key 0
    char code[6];
    char title[30];
    unsigned char kind_fields[kDefinitionBufferSize - 39];
};
#pragma pack(pop)
static_assert(sizeof(DefinitionHeader) == kDefinitionBufferSize);
static_assert(offsetof(DefinitionHeader, kind) == 2);
static_assert(offsetof(DefinitionHeader, code) == 3);
static_assert(offsetof(DefinitionHeader, title) == 9);
static_assert(offsetof(DefinitionHeader, kind_fields) == 39);
constexpr size_t kDefinitionKeyLength = 7;
