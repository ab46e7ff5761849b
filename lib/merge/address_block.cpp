// Builds a record's address block from its country's template lines; the
// last country record read is kept and read again only for another country.
#include "lib/merge/address_block.h"

#include <cstring>
#include <string_view>

#include "lib/merge/merge_fields.h"
#include "lib/records/record_io.h"

namespace {

// code and record count only while held is true.
struct KeptCountry {
    bool held = false;
    char code[2] = {};
    CountryFormatRecord record{};
};

KeptCountry& kept_country() {
    static KeptCountry kept;
    return kept;
}

// The template line as this block reads it: "[37]" is four blanks unless kept.
void template_for_block(char* line, const char* stored, int keep_field_37) {
    // Works on a copy, so the kept record still has its "[37]" for a later call that wants it.
    std::memcpy(line, stored, kTemplateLineWidth);
    if (keep_field_37) return;
    for (size_t i = 0; i + 4 <= kTemplateLineWidth; ++i)
        if (std::memcmp(line + i, "[37]", 4) == 0) std::memset(line + i, ' ', 4);
}

}  // namespace

// The kept record is matched by country code alone, not by code_handle, so a switch to another
// code file needs this call before the next block.
void forget_country_format() { kept_country() = KeptCountry{}; }

int16_t build_address_block(char out[kAddressBlockSize], const FieldRef* table, const FieldDictionary& dictionary,
                            const unsigned char* record, int keep_field_37, int code_handle,
                            size_t country_offset) {
    std::memset(out, 0, kAddressBlockSize);
    char code[2];
    std::memcpy(code, record + country_offset, sizeof code);
    if (field_is_blank(code, sizeof code)) std::memcpy(code, "US", 2);

    KeptCountry& kept = kept_country();
    if (!kept.held || std::memcmp(kept.code, code, sizeof code) != 0) {
        // read_code writes straight into the kept record, so the flag drops first: after a failed
        // read the next call reads again, even for the country held before.
        kept.held = false;
        const int16_t status = read_code(code_handle, '6', std::string_view(code, sizeof code), kept.record);
        if (status != 0) return status;
        kept.held = true;
        std::memcpy(kept.code, code, sizeof code);
    }

    int shown = 0;
    for (int k = 0; k < kAddressBlockLines; ++k) {
        char line[kTemplateLineWidth];
        template_for_block(line, kept.record.template_lines[k], keep_field_37);
        char* target = out + shown * kAddressLineWidth;
        fill_template_line(target, line, table, dictionary);
        if (field_is_blank(target, kAddressLineWidth)) std::memset(target, 0, kAddressLineWidth);
        else ++shown;
    }
    return 0;
}
