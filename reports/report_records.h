// The stored records of a report: the header "R" + code in P5.DAT (CP5.DAT
// for company reports) with its nine calculated-field slots, and the layout
// "R" + code + "01" in P6.DAT (CP6.DAT) whose lines the layout compiler reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/records/definition_header.h"

constexpr int kCalcFields = 9;
constexpr int kPrompts = 9;
constexpr size_t kFormulaTextSize = 61;
constexpr size_t kLayoutBufferSize = 13310;
constexpr size_t kLayoutTextOffset = 12;
constexpr int kMaxLayoutLines = 66;
constexpr char kReportKind = 'R';
constexpr char kLayoutSuffix[] = "01";
// The definition the CONTACTS listing always prints.
constexpr char kListingReportCode[] = "MASTER";

#pragma pack(push, 1)
// One calculated field T1 to T9. A kind at or below the blank: not defined.
struct CalcField {
    char kind;                       // '$' money, '%' percent, 'N' number
    uint16_t width;                  // digits; the low byte is used
    uint16_t decimals;               // the low byte is used
    char formula[kFormulaTextSize];  // blank-padded
};
static_assert(sizeof(CalcField) == 66);
static_assert(offsetof(CalcField, width) == 1);
static_assert(offsetof(CalcField, decimals) == 3);
static_assert(offsetof(CalcField, formula) == 5);

// The header, read into the 704-byte definition buffer.
struct ReportDefinition {
    uint16_t length;
    char kind;                       // 'R'
    char code[6];
    char title[30];
    char form_code[6];               // PARM.SYS "F" + code: the paper
    char printer_strings;            // 'Y': control string 24 before, 25 after
    char keep_field_37;              // 'Y': the address block keeps [37] (contact reports)
    CalcField calc[kCalcFields];     // T1 at 47 ... T9 at 575
    unsigned char unused_641[kDefinitionBufferSize - 641];
};
static_assert(sizeof(ReportDefinition) == kDefinitionBufferSize);
static_assert(offsetof(ReportDefinition, kind) == offsetof(DefinitionHeader, kind));
static_assert(offsetof(ReportDefinition, code) == offsetof(DefinitionHeader, code));
static_assert(offsetof(ReportDefinition, title) == offsetof(DefinitionHeader, title));
static_assert(offsetof(ReportDefinition, form_code) == 39);
static_assert(offsetof(ReportDefinition, printer_strings) == 45);
static_assert(offsetof(ReportDefinition, keep_field_37) == 46);
static_assert(offsetof(ReportDefinition, calc) == 47);
static_assert(offsetof(ReportDefinition, calc) + sizeof(CalcField) == 113);
static_assert(offsetof(ReportDefinition, calc) + 8 * sizeof(CalcField) == 575);
static_assert(offsetof(ReportDefinition, unused_641) == 641);

// The layout: lines ended by a zero byte from offset 12, within the
// record's own length.
struct ReportLayout {
    uint16_t length;
    char key[9];                     // "R", the code, "01"
    char unused_11;
    unsigned char lines[kLayoutBufferSize - kLayoutTextOffset];
};
static_assert(sizeof(ReportLayout) == kLayoutBufferSize);
static_assert(offsetof(ReportLayout, key) == 2);
static_assert(offsetof(ReportLayout, lines) == kLayoutTextOffset);

// One prompt Pn of a layout: its label and the value typed at the start.
constexpr size_t kPromptLabelSize = 10;
constexpr size_t kPromptValueSize = 61;   // 60 characters and a zero
struct PromptSlot {
    char label[kPromptLabelSize];
    char unused_10[30];
    char value[kPromptValueSize];
};
static_assert(sizeof(PromptSlot) == 101);
static_assert(offsetof(PromptSlot, value) == 40);
#pragma pack(pop)

// The prompts a layout uses, by number 1 to 9 (index 0 to 8).
struct PromptTable {
    PromptSlot slots[kPrompts] = {};
    bool used[kPrompts] = {};
    bool any() const {
        for (bool u : used)
            if (u) return true;
        return false;
    }
};
