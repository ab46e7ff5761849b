// The field dictionaries DDB.SYS (contacts) and DCB.SYS (companies): the
// stored field list, the per-field definition, the loaded dictionary with
// its field numbering (1 to 20 system fields, stored fields from 21) and
// the field table that points each field number at its value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_types.h"
#include "lib/records/record_io.h"

constexpr int kDictionarySlots = 200;
constexpr int kFirstStoredField = 21;
constexpr int kMaxStoredFields = kDictionarySlots - kFirstStoredField;
constexpr char kContactDictionaryFile[] = "DDB.SYS";
constexpr char kCompanyDictionaryFile[] = "DCB.SYS";
constexpr char kContactDictionaryKey[] = "fPROSPECT  ";
constexpr char kCompanyDictionaryKey[] = "fCOMPANY   ";
constexpr size_t kDictionaryKeyLength = 16;
constexpr size_t kFieldDefinitionSize = 334;

// System field numbers.
constexpr int kFieldToday = 1;
constexpr int kFieldPageNumber = 2;
constexpr int kFieldRecordCount = 3;
constexpr int kFirstAddressLineField = 4;   // to 11
constexpr int kFirstActivityField = 12;     // to 20
constexpr int kFieldState = 27;             // contact dictionary
constexpr int kFieldCountry = 50;           // contact dictionary

#pragma pack(push, 1)
struct FieldEntry {
    uint8_t unused_0;
    char name[15];
    uint8_t type;                    // FieldType
    uint8_t length;
    uint8_t decimals;
    uint8_t flag_19;
    uint16_t offset;                 // from the byte after the record's length word
};
static_assert(sizeof(FieldEntry) == 22);
static_assert(offsetof(FieldEntry, name) == 1);
static_assert(offsetof(FieldEntry, type) == 16);
static_assert(offsetof(FieldEntry, length) == 17);
static_assert(offsetof(FieldEntry, decimals) == 18);
static_assert(offsetof(FieldEntry, offset) == 20);

// The field list record, sized as the 4462-byte buffer it is loaded into.
struct DictionaryRecord {
    uint16_t length;
    char key[kDictionaryKeyLength];  // "fPROSPECT  " or "fCOMPANY   ", zero-padded
    char description[30];
    char real_file_name[10];
    uint16_t field_count;
    uint16_t record_length;          // of the described file
    FieldEntry entries[kDictionarySlots];
};
static_assert(sizeof(DictionaryRecord) == 4462);
static_assert(offsetof(DictionaryRecord, key) == 2);
static_assert(offsetof(DictionaryRecord, description) == 18);
static_assert(offsetof(DictionaryRecord, real_file_name) == 48);
static_assert(offsetof(DictionaryRecord, field_count) == 58);
static_assert(offsetof(DictionaryRecord, record_length) == 60);
static_assert(offsetof(DictionaryRecord, entries) == 62);
constexpr size_t kDictionaryHeadSize = offsetof(DictionaryRecord, entries);

// One field's own record: "F" and the upper-cased name in 15 characters.
struct FieldDefinition {
    uint16_t length;
    char key[kDictionaryKeyLength];
    unsigned char unused_18[6];
    char type_letter;
    char coded;                      // 'F' = values are codes of a code table
    int16_t width;                   // code width, or the display width of a number
    int16_t decimals;
    unsigned char unused_30[24];
    char code_file[10];              // normally "P3.DAT"
    char code_prefix[10];            // first byte: the key prefix (the CodeTable letter)
    unsigned char unused_74[kFieldDefinitionSize - 74];
};
static_assert(sizeof(FieldDefinition) == kFieldDefinitionSize);
static_assert(offsetof(FieldDefinition, type_letter) == 24);
static_assert(offsetof(FieldDefinition, coded) == 25);
static_assert(offsetof(FieldDefinition, width) == 26);
static_assert(offsetof(FieldDefinition, decimals) == 28);
static_assert(offsetof(FieldDefinition, code_file) == 54);
static_assert(offsetof(FieldDefinition, code_prefix) == 64);
#pragma pack(pop)

// A loaded dictionary: slot n describes field number n, the field count
// includes the 21 system slots.
struct FieldDictionary : DictionaryRecord {
    // The entry of field n, or nullptr outside 1 to field_count - 1.
    const FieldEntry* field(int n) const {
        return n >= 1 && n < field_count && n < kDictionarySlots ? &entries[n] : nullptr;
    }
};
static_assert(sizeof(FieldDictionary) == 4462);

// The value and width of one field number.
struct FieldRef {
    unsigned char* value;
    int16_t width;
};

// The field's own record "F" + its name (the first `width` characters,
// upper-cased) from an open DDB.SYS or DCB.SYS into `out` (zeroed first);
// the read's status.
int16_t read_field_definition(int handle, const char* name, size_t width, FieldDefinition& out);

// A dictionary whose field count or field offsets do not fit.
constexpr int16_t kDictionaryDamaged = kDamagedRecord;

// Loads DDB.SYS or DCB.SYS (named by file_name, joined to the data
// directory of the run settings) as a FieldDictionary. The dictionary is
// zeroed before the read. Returns:
//   0        loaded;
//   4, 9, 84 the field list was not read: message 193 is shown and the
//            dictionary holds only the system fields;
//   kDictionaryDamaged  the stored field count does not fit the record or
//            the field table, or a field lies outside a record buffer: the
//            dictionary is left all zero;
//   other    the open's or read's status (after `check`, which ends the
//            program for them when it is the fatal report).
int16_t load_field_dictionary(FieldDictionary& dictionary, const char* file_name, FileErrorCheck check = nullptr);
// The same for DCB.SYS with the operation text "open dcb".
int16_t load_company_dictionary(FieldDictionary& dictionary, FileErrorCheck check = nullptr);

// The in-memory step of a load: checks the stored list in `dictionary`
// (as read) and moves it up to slot 21, adding the activity fields to a
// contact dictionary. kDictionaryDamaged leaves it all zero.
int16_t arrange_field_dictionary(FieldDictionary& dictionary, bool contact);

// Points each stored field (21 to field_count - 1) of `table` (200
// entries) into `record`; fields 1 to 20 are the caller's to point.
void bind_stored_fields(FieldRef* table, const FieldDictionary& dictionary, unsigned char* record);
