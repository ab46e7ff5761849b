// Field-type letters, value sizes and display widths.
#include "lib/dictionary/field_types.h"

#include <cstdlib>
#include <cstring>

#include "lib/settings/national_style.h"

// Converts type codes to letters and back through one string in which a letter's position is its
// code, and sizes values separately for storage and for display.
char field_type_letter(int type) {
    return type >= 0 && type < kDictionaryTypes ? kFieldTypeLetters[type] : '?';
}

int field_type_of_letter(char letter) {
    // strchr also finds the terminator, so without this test a zero letter would come back as type
    // 15.
    const char* at = letter ? std::strchr(kFieldTypeLetters, letter) : nullptr;
    return at ? static_cast<int>(at - kFieldTypeLetters) : -1;
}

size_t field_value_size(int type, size_t length) {
    switch (type) {
    case kInteger: return 2;
    case kNumeric: case kDollar: case kPercent: case kDate: return 8;
    case kPhone: case kInternationalPhone: case kScreenInternationalPhone: return 20;
    case kTime: return 4;
    case kTinyInteger: return 1;
    default: return length;
    }
}

int16_t field_display_width(int type, size_t length) {
    switch (type) {
    case kNumeric: case kDollar: case kPercent: case kDate: return 8;
    // Only the shown width varies; the record holds 20 bytes either way.
    case kPhone: return europhon_set() ? 20 : 10;
    case kTime: return 4;
    default: return static_cast<int16_t>(length);
    }
}
