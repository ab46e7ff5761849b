// The database's records in VOLUME.SYS (database record, key set-ups,
// number counter, access list) and the general PARM.SYS record, as stored,
// with the keys they are read under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/records/record_text.h"

// VOLUME.SYS keys: a two-digit kind and the database name in 10 characters.
constexpr size_t kVolumeKeyLength = 12;
constexpr size_t kDatabaseNameSize = 10;
constexpr char kDatabaseKind[] = "01";
constexpr char kContactKeySetupKind[] = "05";
constexpr char kCompanyKeySetupKind[] = "35";
constexpr char kCounterKind[] = "06";
constexpr char kAccessListKind[] = "08";
constexpr char kSystemParametersKey[] = "*******";

KeyText volume_key(std::string_view kind, std::string_view database_name);

constexpr int kKeyPaths = 10;
constexpr int kUserFieldDefaults = 63;
constexpr int kAccessEntries = 120;

#pragma pack(push, 1)
// One default of the database's user-field default table.
struct UserFieldDefault {
    char field_name[10];
    char type_letter;
    char unused_11;
    uint8_t width;
    char unused_13[3];
    char value[24];                  // text, or an 8-byte real for N, $ and %
};
static_assert(sizeof(UserFieldDefault) == 40);
static_assert(offsetof(UserFieldDefault, type_letter) == 10);
static_assert(offsetof(UserFieldDefault, width) == 12);
static_assert(offsetof(UserFieldDefault, value) == 16);

// "01" + database name.
struct DatabaseRecord {
    uint16_t length;
    char key[12];
    char title[30];                  // registered company name
    char data_dir[66];               // P1.DAT to P3.DAT, DDB.SYS, DCB.SYS
    char activity_dir[66];           // P4.DAT
    char definitions_dir[66];        // P5.DAT to P7.DAT, CP5.DAT to CP7.DAT, the sort file
    char default_prefix[10];
    char default_state[2];
    char unused_254[2];
    char default_country[2];
    char spare_option;               // 'Y' = on; loaded and handed on, read by no program here
    char salutation_style;           // 'F' = formal salutations
    char unused_260;
    char login_option;               // 'Y' = on; taken by the log-in with the directories
    char follow_up_rule;             // '0' to '9'; anything else counts as '1'
    char unused_263[14];
    char option_flags[10];           // 'Y', anything else counts as 'N'
    char company_file_in_use;        // 'Y' = P2.DAT and DCB.SYS exist
    UserFieldDefault field_defaults[kUserFieldDefaults];
};
static_assert(sizeof(DatabaseRecord) == 2808);
static_assert(offsetof(DatabaseRecord, key) == 2);
static_assert(offsetof(DatabaseRecord, title) == 14);
static_assert(offsetof(DatabaseRecord, data_dir) == 44);
static_assert(offsetof(DatabaseRecord, activity_dir) == 110);
static_assert(offsetof(DatabaseRecord, definitions_dir) == 176);
static_assert(offsetof(DatabaseRecord, default_prefix) == 242);
static_assert(offsetof(DatabaseRecord, default_state) == 252);
static_assert(offsetof(DatabaseRecord, default_country) == 256);
static_assert(offsetof(DatabaseRecord, spare_option) == 258);
static_assert(offsetof(DatabaseRecord, salutation_style) == 259);
static_assert(offsetof(DatabaseRecord, login_option) == 261);
static_assert(offsetof(DatabaseRecord, follow_up_rule) == 262);
static_assert(offsetof(DatabaseRecord, option_flags) == 277);
static_assert(offsetof(DatabaseRecord, company_file_in_use) == 287);
static_assert(offsetof(DatabaseRecord, field_defaults) == 288);

// "05" (contacts) or "35" (companies) + database name: the key paths of
// the data file. Path 0 is the record id; in the contact file the path
// numbered key_count is the company-number key.
struct KeySetup {
    uint16_t length;
    char key[12];
    int16_t key_count;
    int16_t key_fields[kKeyPaths];   // field number of each key path
    char key_names[kKeyPaths][15];
    uint8_t key_types[kKeyPaths];    // FieldType codes
    unsigned char reserved_196[20];
    uint8_t key_widths[kKeyPaths];
    uint8_t key_decimals[kKeyPaths];
    unsigned char reserved_236[10];
};
static_assert(sizeof(KeySetup) == 246);
static_assert(offsetof(KeySetup, key_count) == 14);
static_assert(offsetof(KeySetup, key_fields) == 16);
static_assert(offsetof(KeySetup, key_names) == 36);
static_assert(offsetof(KeySetup, key_types) == 186);
static_assert(offsetof(KeySetup, reserved_196) == 196);
static_assert(offsetof(KeySetup, key_widths) == 216);
static_assert(offsetof(KeySetup, key_decimals) == 226);
static_assert(offsetof(KeySetup, reserved_236) == 236);

struct AccessEntry {
    char user_id[3];
    char group;
    int16_t access_level;
};
static_assert(sizeof(AccessEntry) == 6);

// "08" + database name; a missing record means no restrictions.
struct AccessListRecord {
    uint16_t length;
    char key[12];
    AccessEntry entries[kAccessEntries];
};
static_assert(sizeof(AccessListRecord) == 734);
static_assert(offsetof(AccessListRecord, entries) == 14);

// "06" + database name: the last numbers given out.
struct CounterRecord {
    uint16_t length;                 // 38
    char key[12];
    int32_t last_contact_number;
    unsigned char zero_18[12];
    int32_t last_company_number;
    unsigned char zero_34[4];
};
static_assert(sizeof(CounterRecord) == 38);
static_assert(offsetof(CounterRecord, last_contact_number) == 14);
static_assert(offsetof(CounterRecord, last_company_number) == 30);

// PARM.SYS "*******": the general system parameters.
constexpr size_t kSystemParametersSize = 200;
struct SystemParameters {
    uint16_t length;
    char key[7];
    unsigned char unused_9[11];
    char default_printers[3][6];     // printer code of LPT1 to LPT3
    char dos_commands;               // 'N' = not allowed
    char word_processor_kind;        // '1' to '5' a merge method, else the built-in formatter
    char word_processor[30];
    char documents_dir[30];
    char document_extension[3];
    unsigned char unused_103[kSystemParametersSize - 103];
};
static_assert(sizeof(SystemParameters) == kSystemParametersSize);
static_assert(offsetof(SystemParameters, key) == 2);
static_assert(offsetof(SystemParameters, default_printers) == 14 + 6 * 1);
static_assert(offsetof(SystemParameters, dos_commands) == 38);
static_assert(offsetof(SystemParameters, word_processor_kind) == 39);
static_assert(offsetof(SystemParameters, word_processor) == 40);
static_assert(offsetof(SystemParameters, documents_dir) == 70);
static_assert(offsetof(SystemParameters, document_extension) == 100);
#pragma pack(pop)

// The default printer code of port 1 to 3, trailing blanks removed.
std::string_view default_printer_code(const SystemParameters& parameters, int port);
