// The field types of dictionaries and forms: codes, letters and the bytes
// a value of each type occupies in a record.
#pragma once

#include <cstddef>
#include <cstdint>

enum FieldType : uint8_t {
    kAlpha = 0,
    kUpperAlpha = 1,
    kAllowedChars = 2,
    kUpperAllowedChars = 3,
    kLogical = 4,
    kZoned = 5,
    kInteger = 6,
    kNumeric = 7,
    kDollar = 8,
    kPercent = 9,
    kDate = 10,
    kPhone = 11,
    kInternationalPhone = 12,
    kTime = 13,
    kTinyInteger = 14,
    kMultiLineText = 15,             // forms only
    kMultiLineText2 = 16,            // forms only
    kScreenInternationalPhone = 92,  // forms only
};

// The type letters in code order, for the dictionary types 0 to 14.
constexpr char kFieldTypeLetters[] = "aAcCLZSN$%DPITi";
constexpr int kDictionaryTypes = sizeof kFieldTypeLetters - 1;

// The letter of a dictionary type; '?' for any other code.
char field_type_letter(int type);
// The type of a letter; -1 when no dictionary type has it.
int field_type_of_letter(char letter);
// The bytes a value occupies: integer 2, numeric, dollar, percent and
// date 8, the phones 20, time 4, tiny integer 1, else the entry's length.
size_t field_value_size(int type, size_t length);
// The display width of a field table entry: 8 for types 7 to 10, a phone
// 20 with EUROPHON set (looked up now) and 10 without, time 4, else the length.
int16_t field_display_width(int type, size_t length);
