// The code tables of P3.DAT: the table letters with their code widths, the
// plain code record, and its account-rep and country variants; the key a
// code is stored and looked up under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/records/record_text.h"

// The letter that names a code table; other letters are user tables that a
// coded field's definition names.
enum class CodeTable : char {
    ActivityCodes = '0',
    FollowUpCodes = '1',
    AccountReps = '2',
    States = '3',
    ImportTable = '5',    // written by imports, read by no program
    Countries = '6',
    JobTitles = '7',
    LetterFolders = '8',
    Prefixes = '9',
};

constexpr size_t kCodeKeyLength = 10;
constexpr size_t kCodeRecordSize = 330;

#pragma pack(push, 1)
struct CodeRecord {
    uint16_t length;
    char key[10];                    // table letter and code, zero-padded
    char description[20];            // 30 in tables '7' and '9' (see code_description)
    unsigned char table_data[kCodeRecordSize - 32];
};
static_assert(sizeof(CodeRecord) == kCodeRecordSize);
static_assert(offsetof(CodeRecord, key) == 2);
static_assert(offsetof(CodeRecord, description) == 12);
static_assert(offsetof(CodeRecord, table_data) == 32);

// Table '2': an account rep with the dialler's data and the rep columns
// that letters and reports print.
struct RepRecord {
    uint16_t length;
    char key[10];
    char description[20];
    char dial_mode[10];
    char access_number[20];
    char card_number[20];
    char dial_suffix[15];
    char dial_prefix_1[15];
    char dial_prefix_2[15];
    char name[30];
    char title[30];
    char phone[20];
    char company[30];
    char address_1[30];
    char address_2[30];
    char address_3[30];
    unsigned char unused[3];
};
static_assert(sizeof(RepRecord) == kCodeRecordSize);
static_assert(offsetof(RepRecord, description) == 12);
static_assert(offsetof(RepRecord, dial_mode) == 32);
static_assert(offsetof(RepRecord, access_number) == 42);
static_assert(offsetof(RepRecord, card_number) == 62);
static_assert(offsetof(RepRecord, dial_suffix) == 82);
static_assert(offsetof(RepRecord, dial_prefix_1) == 97);
static_assert(offsetof(RepRecord, dial_prefix_2) == 112);
static_assert(offsetof(RepRecord, name) == 127);
static_assert(offsetof(RepRecord, title) == 157);
static_assert(offsetof(RepRecord, phone) == 187);
static_assert(offsetof(RepRecord, company) == 207);
static_assert(offsetof(RepRecord, address_1) == 237);
static_assert(offsetof(RepRecord, address_2) == 267);
static_assert(offsetof(RepRecord, address_3) == 297);

// Table '6': a country's name and its address template, field numbers in
// square brackets ("[27]"). "6US" serves records without a country.
constexpr int kTemplateLines = 8;
constexpr size_t kTemplateLineWidth = 25;
struct CountryFormatRecord {
    uint16_t length;
    char key[10];
    char name[20];
    char template_lines[kTemplateLines][kTemplateLineWidth];
    unsigned char unused[kCodeRecordSize - 232];
};
static_assert(sizeof(CountryFormatRecord) == kCodeRecordSize);
static_assert(offsetof(CountryFormatRecord, name) == 12);
static_assert(offsetof(CountryFormatRecord, template_lines) == 32);
#pragma pack(pop)

// The code width of a table; 0 for a user table (its field gives the width).
size_t code_width(char table);
// The description width: 30 in tables '7' and '9', else 20.
size_t description_width(char table);
// The length word a record of the table is stored with.
uint16_t code_record_length(char table);

// The key of a code: the table letter and the code blank-padded to the
// table's width (or to `width` when given), zero-padded by the file layer.
KeyText code_key(char table, std::string_view code, size_t width = 0);
inline KeyText code_key(CodeTable table, std::string_view code, size_t width = 0) {
    return code_key(static_cast<char>(table), code, width);
}

// The description of a code record of the given table, trailing blanks removed.
std::string_view code_description(const CodeRecord& record);
