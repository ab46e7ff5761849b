// The code-table rules: widths per table letter, stored lengths, keys.
#include "lib/records/code_record.h"

#include <algorithm>

namespace {
struct TableShape {
    char letter;
    uint8_t code_width;
    uint8_t description_width;
    uint16_t record_length;
};

// Table '6' holds its 8 template lines and table '9' a 30-character
// description, so both need more than the 32 bytes of a plain code.
constexpr TableShape kTables[] = {
    {'0', 3, 20, 32},  {'1', 3, 20, 32},  {'2', 3, 20, 330},  {'3', 2, 20, 32},
    {'5', 0, 20, 256}, {'6', 2, 20, 330}, {'7', 9, 30, 330},  {'8', 6, 20, 32},
    {'9', 9, 30, 330},
};

const TableShape* shape_of(char table) {
    for (const TableShape& t : kTables)
        if (t.letter == table) return &t;
    return nullptr;
}
}  // namespace

size_t code_width(char table) {
    const TableShape* t = shape_of(table);
    return t ? t->code_width : 0;
}

size_t description_width(char table) {
    const TableShape* t = shape_of(table);
    return t ? t->description_width : 20;
}

uint16_t code_record_length(char table) {
    const TableShape* t = shape_of(table);
    return t ? t->record_length : 32;
}

KeyText code_key(char table, std::string_view code, size_t width) {
    if (width == 0) width = code_width(table);
    if (width == 0) width = code.size();
    KeyText key;
    key.add(std::string_view(&table, 1)).add_padded(code, std::min(width, kCodeKeyLength - 1));
    return key;
}

std::string_view code_description(const CodeRecord& record) {
    // A 30-character description runs on into the table data.
    const char* at = reinterpret_cast<const char*>(&record) + offsetof(CodeRecord, description);
    return field_text(at, description_width(record.key[0]));
}
