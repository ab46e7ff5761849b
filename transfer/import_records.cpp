// Keys and tags of the import's stored records.
#include "transfer/import_records.h"

#include <cstring>

#include "transfer/import_lines.h"

// Pads or cuts the code to six characters, so "AB" gives "IAB" and four blanks; import_map_key
// adds "01" to those seven for the nine-byte map key.
std::string import_header_key(const char* code, size_t code_size) {
    std::string key(1, kImportKind);
    std::string c(code, strnlen(code, code_size));
    c.resize(6, ' ');
    return key + c;
}

std::string import_map_key(const std::string& header_key) {
    std::string key = header_key.substr(0, 7);
    key.resize(7, ' ');
    return key + kImportMapSuffix;
}

// strnlen stops at the array's end, so a tag filling all ten bytes needs no terminating NUL.
std::string_view import_tag(const char (&tag)[kImportTagSize]) {
    return trim_right(std::string_view(tag, strnlen(tag, kImportTagSize)));
}
