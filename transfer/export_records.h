// The stored records of an export: the header "E" + code in P5.DAT or
// CP5.DAT, its field choice ("05") and its e-mail routing ("EM") in P6.DAT
// or CP6.DAT, and the keys they are read under. Read only; an outside
// editor writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/records/definition_header.h"

constexpr size_t kExportChoiceSize = 400;
constexpr size_t kExportRoutingSize = 262;
constexpr int kExportChoiceFields = 386;       // field numbers 0 to 385
constexpr int kExportRecipients = 10;
constexpr int kExportRecipientIdSize = 7;
constexpr int kExportMessageLines = 4;
constexpr int kExportMessageLineSize = 30;
constexpr size_t kExportTagSize = 10;
constexpr size_t kExportDetailKeyLength = 9;

#pragma pack(push, 1)
struct ExportDefinition {
    uint16_t length;
    char kind;                       // 'E'
    char code[6];
    char title[30];
    char drive;                      // 'A', 'B': diskettes, asked for by volume
    char file_name[30];              // the first '>' marks an appending export
    char describe_fields;            // 'Y'
    char write_codes;                // 'Y'
    char translate_codes;            // 'Y': codes as their descriptions
    char write_activities;           // 'Y' (contacts)
    char write_comments;             // 'Y' (contacts)
    char unused_75[6];
    char all_fields;                 // 'N': the field choice record; else fields 21 on
    char format[3];                  // "ACD" or "FFF"
    char keep_field_37;              // 'Y' (contacts)
    char description_tag[kExportTagSize];
    char code_tag[kExportTagSize];
    char record_tag[kExportTagSize];
    char activity_tag[kExportTagSize];
    char comment_tag[kExportTagSize];
    char end_tag[kExportTagSize];
    unsigned char rest[kDefinitionBufferSize - 146];
};
static_assert(sizeof(ExportDefinition) == kDefinitionBufferSize);
static_assert(offsetof(ExportDefinition, kind) == 2);
static_assert(offsetof(ExportDefinition, code) == 3);
static_assert(offsetof(ExportDefinition, title) == 9);
static_assert(offsetof(ExportDefinition, drive) == 39);
static_assert(offsetof(ExportDefinition, file_name) == 40);
static_assert(offsetof(ExportDefinition, describe_fields) == 70);
static_assert(offsetof(ExportDefinition, write_codes) == 71);
static_assert(offsetof(ExportDefinition, translate_codes) == 72);
static_assert(offsetof(ExportDefinition, write_activities) == 73);
static_assert(offsetof(ExportDefinition, write_comments) == 74);
static_assert(offsetof(ExportDefinition, unused_75) == 75);
static_assert(offsetof(ExportDefinition, all_fields) == 81);
static_assert(offsetof(ExportDefinition, format) == 82);
static_assert(offsetof(ExportDefinition, keep_field_37) == 85);
static_assert(offsetof(ExportDefinition, description_tag) == 86);
static_assert(offsetof(ExportDefinition, code_tag) == 96);
static_assert(offsetof(ExportDefinition, record_tag) == 106);
static_assert(offsetof(ExportDefinition, activity_tag) == 116);
static_assert(offsetof(ExportDefinition, comment_tag) == 126);
static_assert(offsetof(ExportDefinition, end_tag) == 136);
static_assert(offsetof(ExportDefinition, rest) == 146);

struct ExportFieldChoice {
    uint16_t length;                 // at most 400
    char key[kExportDetailKeyLength];   // 'E', code, "05"
    char unused_11[3];
    char chosen[kExportChoiceFields];   // 'Y': field number n is written
};
static_assert(sizeof(ExportFieldChoice) == kExportChoiceSize);
static_assert(offsetof(ExportFieldChoice, key) == 2);
static_assert(offsetof(ExportFieldChoice, unused_11) == 11);
static_assert(offsetof(ExportFieldChoice, chosen) == 14);

struct ExportMailRouting {
    uint16_t length;                 // 262
    char key[kExportDetailKeyLength];   // 'E', code, "EM"
    char recipients[kExportRecipients][kExportRecipientIdSize];
    char subject[60];
    char message_lines[kExportMessageLines][kExportMessageLineSize];
    char unused_261;
};
static_assert(sizeof(ExportMailRouting) == kExportRoutingSize);
static_assert(offsetof(ExportMailRouting, key) == 2);
static_assert(offsetof(ExportMailRouting, recipients) == 11);
static_assert(offsetof(ExportMailRouting, subject) == 81);
static_assert(offsetof(ExportMailRouting, message_lines) == 141);
static_assert(offsetof(ExportMailRouting, unused_261) == 261);
#pragma pack(pop)

constexpr char kExportKind = 'E';
constexpr char kExportChoiceSuffix[] = "05";
constexpr char kExportRoutingSuffix[] = "EM";

// "E%6.6s" of the step's code (blank-padded to 6).
std::string export_header_key(const char* code, size_t code_size = 6);
// "%7.7s" of the header key followed by "05" or "EM".
std::string export_detail_key(const std::string& header_key, const char* suffix);
