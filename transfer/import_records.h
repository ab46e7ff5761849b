// The stored records of an import: the header "I" + code in P5.DAT or
// CP5.DAT and its field map ("01") in P6.DAT or CP6.DAT, in the two forms
// of the comma-delimited and the fixed-field format, and the four counts
// every import keeps. Read only; an outside editor writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/dictionary/field_dictionary.h"
#include "lib/records/definition_header.h"

constexpr size_t kImportTagSize = 10;
constexpr size_t kImportFileNameSize = 30;
constexpr size_t kImportMapAcdSize = 814;
constexpr size_t kImportMapFffSize = 1214;
constexpr char kImportKind = 'I';
constexpr char kImportMapSuffix[] = "01";

#pragma pack(push, 1)
struct ImportDefinition {
    uint16_t length;
    char kind;                       // 'I'
    char code[6];
    char title[30];
    char mode;                       // '1' add all, '2' add new, '3' update found, '4' update or add
    char drive;                      // 'A', 'B': diskettes
    char file_name[kImportFileNameSize];   // may hold '*' and '?'
    char format[3];                  // "ACD" or "FFF"
    char take_codes;
    char take_activities;
    char take_comments;
    char make_salutation;
    char tag_descriptions[kImportTagSize];
    char tag_codes[kImportTagSize];
    char tag_record[kImportTagSize];
    char tag_activity[kImportTagSize];
    char tag_comment[kImportTagSize];
    char tag_end[kImportTagSize];
    char update_all;                 // 'Y' with mode '3': every match is updated
    char match_company_zip;          // 'Y': a new contact's company agrees in the zip too
    char zip_extension_column[4];    // decimal text; blank: none
    unsigned char rest[kDefinitionBufferSize - 144];
};
static_assert(sizeof(ImportDefinition) == kDefinitionBufferSize);
static_assert(offsetof(ImportDefinition, kind) == 2);
static_assert(offsetof(ImportDefinition, title) == 9);
static_assert(offsetof(ImportDefinition, mode) == 39);
static_assert(offsetof(ImportDefinition, drive) == 40);
static_assert(offsetof(ImportDefinition, file_name) == 41);
static_assert(offsetof(ImportDefinition, format) == 71);
static_assert(offsetof(ImportDefinition, take_codes) == 74);
static_assert(offsetof(ImportDefinition, take_activities) == 75);
static_assert(offsetof(ImportDefinition, take_comments) == 76);
static_assert(offsetof(ImportDefinition, make_salutation) == 77);
static_assert(offsetof(ImportDefinition, tag_descriptions) == 78);
static_assert(offsetof(ImportDefinition, tag_codes) == 88);
static_assert(offsetof(ImportDefinition, tag_record) == 98);
static_assert(offsetof(ImportDefinition, tag_activity) == 108);
static_assert(offsetof(ImportDefinition, tag_comment) == 118);
static_assert(offsetof(ImportDefinition, tag_end) == 128);
static_assert(offsetof(ImportDefinition, update_all) == 138);
static_assert(offsetof(ImportDefinition, match_company_zip) == 139);
static_assert(offsetof(ImportDefinition, zip_extension_column) == 140);
static_assert(offsetof(ImportDefinition, rest) == 144);

struct ImportFieldMapAcd {
    uint16_t length;                 // 814
    char key[9];                     // header key and "01"
    char unused_11[3];
    uint16_t column[kDictionarySlots];   // field of the line, from 1 after the tag; 0: not imported
    char match[kDictionarySlots];        // 'P' primary, 'Y' further
    char action[kDictionarySlots];
};
static_assert(sizeof(ImportFieldMapAcd) == kImportMapAcdSize);
static_assert(offsetof(ImportFieldMapAcd, column) == 14);
static_assert(offsetof(ImportFieldMapAcd, column) + 21 * 2 == 56);
static_assert(offsetof(ImportFieldMapAcd, match) == 414);
static_assert(offsetof(ImportFieldMapAcd, action) == 614);
static_assert(offsetof(ImportFieldMapAcd, action) + 21 == 635);

struct ImportFieldMapFff {
    uint16_t length;                 // 1214
    char key[9];
    char unused_11[3];
    uint16_t start[kDictionarySlots];    // from 1 after the tag; 0: not imported
    uint16_t width[kDictionarySlots];
    char match[kDictionarySlots];
    char action[kDictionarySlots];
};
static_assert(sizeof(ImportFieldMapFff) == kImportMapFffSize);
static_assert(offsetof(ImportFieldMapFff, start) == 14);
static_assert(offsetof(ImportFieldMapFff, width) == 414);
static_assert(offsetof(ImportFieldMapFff, match) == 814);
static_assert(offsetof(ImportFieldMapFff, action) == 1014);
static_assert(offsetof(ImportFieldMapFff, action) + 21 == 1035);

// Read, added, updated, refused: cleared for each input file.
struct ImportCounters {
    int32_t read;
    int32_t added;
    int32_t updated;
    int32_t refused;
};
static_assert(sizeof(ImportCounters) == 16);
#pragma pack(pop)

// "I%6.6s" of the step's code; "%7.7s01" of a header key.
std::string import_header_key(const char* code, size_t code_size = 6);
std::string import_map_key(const std::string& header_key);

// A tag as compared: trailing blanks removed.
std::string_view import_tag(const char (&tag)[kImportTagSize]);
