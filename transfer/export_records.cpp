// The keys of an export's header and detail records.
#include "transfer/export_records.h"

#include <cstring>

// Builds the blank-padded keys of an export's stored records: code "AB" gives "EAB" and four
// blanks, which the detail key extends with "05" or "EM".
std::string export_header_key(const char* code, size_t code_size) {
    std::string key(1, kExportKind);
    key.append(code, strnlen(code, code_size));
    key.resize(kDefinitionKeyLength, ' ');
    return key;
}

std::string export_detail_key(const std::string& header_key, const char* suffix) {
    std::string key = header_key.substr(0, kDefinitionKeyLength);
    key.resize(kDefinitionKeyLength, ' ');
    return key + suffix;
}
