// The band-code tables: operation lengths and the band names with their
// aliases, one table per kind of report.
#include "reports/band_code.h"

#include <cstring>

const BandNames kContactBands = {{"END", "HEADER", "CONTACT", "ACTIVITY", "SUBHEAD1", "SUBHEAD2", "SUBHEAD3",
                                  "SUBTOTAL1", "SUBTOTAL2", "SUBTOTAL3", "TOTAL", "ACT-SUBTOTAL"}};

// The places of ACTIVITY and ACT-SUBTOTAL hold names no one writes, so
// bands written under their aliases compile and never print.
const BandNames kCompanyBands = {{"END", "HEADER", "COMPANY", "XXXXXXX1", "SUBHEAD1", "SUBHEAD2", "SUBHEAD3",
                                  "SUBTOTAL1", "SUBTOTAL2", "SUBTOTAL3", "TOTAL", "XXXXXXXXXXX2"}};

const BandAlias kBandAliases[9] = {
    {"DETAIL", kBandDetail},   {"CYCLE", kBandActivity},  {"BRK1", kBandSubhead1},
    {"BRK2", kBandSubhead2},   {"BRK3", kBandSubhead3},   {"SUB1", kBandSubtotal1},
    {"SUB2", kBandSubtotal2},  {"SUB3", kBandSubtotal3},  {"ASUM", kBandActSubtotal},
};

namespace {

// The length of every operation but text (0: not an operation).
size_t fixed_length(uint8_t op) {
    switch (op) {
    case kOpLineEnd:
    case kOpTopOfPage:
    case kOpNewPage:
    case kOpNewPageNumbered:
    case kOpEndBand: return 1;
    case kOpFill: return 4;
    case kOpPrompt: return 6;
    default: break;
    }
    if (!is_field_op(op)) return 0;
    return op % kCompanyOpShift == kOpCodeText ? 7 : 6;
}

}  // namespace

bool is_field_op(uint8_t op) {
    return (op >= kOpCodeText && op <= kOpTimeField) ||
           (op >= kCompanyOpShift + kOpCodeText && op <= kCompanyOpShift + kOpTimeField);
}

size_t op_length(const unsigned char* at, size_t room) {
    if (room == 0) return 0;
    if (at[0] == kOpText) return room >= 3 && at[2] >= 3 && at[2] <= room ? at[2] : 0;
    const size_t n = fixed_length(at[0]);
    return n <= room ? n : 0;
}

const unsigned char* band_code(const BandCode& code, int band) {
    if (band < 1 || band >= kBandCount) return nullptr;
    const uint16_t start = code.band_start[band - 1];
    if (start < kFirstCodeOffset || start >= kBandCodeSize) return nullptr;
    return reinterpret_cast<const unsigned char*>(&code) + start;
}

unsigned char* band_code(BandCode& code, int band) {
    return const_cast<unsigned char*>(band_code(static_cast<const BandCode&>(code), band));
}

size_t code_room(const BandCode& code, const unsigned char* at) {
    const auto* base = reinterpret_cast<const unsigned char*>(&code);
    const size_t end = code.length <= kBandCodeSize ? code.length : kBandCodeSize;
    const size_t offset = static_cast<size_t>(at - base);
    return offset < end ? end - offset : 0;
}
