// Address blocks: the eight lines of a record's address laid out by its
// country's template (code table '6' of P3.DAT, "6US" for a blank country),
// empty lines dropped. Owns the country record kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/dictionary/field_dictionary.h"

constexpr int kAddressBlockLines = 8;
constexpr size_t kAddressBlockSize = 296;   // 8 lines of 37 characters
constexpr size_t kContactCountryOffset = 363;
constexpr size_t kCompanyCountryOffset = 213;

// Builds the block into `out`: lines with text first, in template order,
// zero bytes after them. keep_field_37 0 leaves "[37]" out of the block.
// Returns 0, or the read's status (4: the country has no record) with the
// block left all zero.
int16_t build_address_block(char out[kAddressBlockSize], const FieldRef* table, const FieldDictionary& dictionary,
                            const unsigned char* record, int keep_field_37, int code_handle,
                            size_t country_offset);

// Drops the kept country record (a run that changes database, tests).
void forget_country_format();
