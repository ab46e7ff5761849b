// Band code: a report layout compiled once into a 13310-byte block (band
// starts and break fields in front, then one byte code per band), the
// operation codes and their lengths, and the band-name tables of contact
// and company reports with their aliases.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kBandCodeSize = 13310;
constexpr int kBandCount = 12;     // END and the eleven bands
constexpr int kBreakBands = 6;     // SUBHEAD1-3, SUBTOTAL1-3

enum BandIndex : int {
    kBandEnd = 0,
    kBandHeader = 1,
    kBandDetail = 2,        // CONTACT, or COMPANY
    kBandActivity = 3,      // ACTIVITY; a band that never prints in company reports
    kBandSubhead1 = 4,
    kBandSubhead2 = 5,
    kBandSubhead3 = 6,
    kBandSubtotal1 = 7,
    kBandSubtotal2 = 8,
    kBandSubtotal3 = 9,
    kBandTotal = 10,
    kBandActSubtotal = 11,  // the activity summary; never prints in company reports
};

#pragma pack(push, 1)
struct BandCode {
    uint16_t length;                        // just past the final 0xFF
    uint16_t band_start[kBandCount - 1];    // bands 1 to 11; 0: absent
    uint8_t break_field[kBreakBands];       // field numbers; 0: none
    unsigned char code[kBandCodeSize - 30];
};
#pragma pack(pop)
static_assert(sizeof(BandCode) == kBandCodeSize);
static_assert(offsetof(BandCode, band_start) == 2);
static_assert(offsetof(BandCode, break_field) == 24);
static_assert(offsetof(BandCode, code) == 30);
constexpr uint16_t kFirstCodeOffset = offsetof(BandCode, code);

// The operations; every operand is one byte.
enum BandOp : uint8_t {
    kOpText = 1,             // column, 3 + n, n bytes
    kOpLineEnd = 2,
    kOpCodeText = 3,         // field op and the code-table letter
    kOpTextField = 4,        // field ops: field, flag, column, width, decimals
    kOpNumberField = 5,
    kOpDateField = 6,        // flag: the date style letter
    kOpPhoneField = 7,
    kOpTimeField = 8,
    kOpTopOfPage = 11,
    kOpFill = 12,            // column, count, character
    kOpPrompt = 13,          // prompt number, 0, column, 30, 0
    kOpNewPage = 15,
    kOpNewPageNumbered = 16,
    kOpEndBand = 0xFF,
};
constexpr uint8_t kCompanyOpShift = 20;  // ops 23 to 28: the contact's company record

// Operand places of a field op.
enum FieldOperand : int { kOperandField = 1, kOperandFlag, kOperandColumn, kOperandWidth, kOperandDecimals,
                          kOperandTable };

// The length of the operation at `at`, 0 for a byte that is not one;
// `room` bytes may be read.
size_t op_length(const unsigned char* at, size_t room);
// True for ops 3 to 8 and 23 to 28.
bool is_field_op(uint8_t op);

// The first byte of a band's code, or nullptr when the layout has no such band.
const unsigned char* band_code(const BandCode& code, int band);
unsigned char* band_code(BandCode& code, int band);
// The bytes from `at` to the end of the compiled code.
size_t code_room(const BandCode& code, const unsigned char* at);

// The band names of one kind of report (END first), and the aliases that
// stand for the bands in both kinds, recognised by their first letters.
struct BandNames {
    const char* names[kBandCount];
};
extern const BandNames kContactBands;
extern const BandNames kCompanyBands;
struct BandAlias {
    const char* prefix;
    int band;
};
extern const BandAlias kBandAliases[9];
