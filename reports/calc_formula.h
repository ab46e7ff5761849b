// Calculated-field formulas: the compiler from the 61-character formula
// text to a byte code of fields, constants, groups and operators, and the
// evaluator that works it strictly left to right on a stack of ten levels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/messages/message_numbers.h"
#include "lib/dictionary/field_dictionary.h"
#include "reports/report_dictionary.h"
#include "reports/report_records.h"

// Items of the compiled form.
constexpr uint8_t kFormulaField = 1;      // then the field number (1 byte)
constexpr uint8_t kFormulaConstant = 2;   // then an 8-byte double
constexpr uint8_t kFormulaEnd = '$';
constexpr size_t kFormulaConstantSize = 1 + sizeof(double);
// The longest code 61 characters can make: constants of one digit each
// with an operator between them.
constexpr size_t kCompiledFormulaSize =
    (kFormulaTextSize + 1) / 2 * kFormulaConstantSize + kFormulaTextSize / 2 + 1;
static_assert(kCompiledFormulaSize == 310);
// The evaluator's levels: the formula itself and nine open groups.
constexpr int kFormulaLevels = 10;
constexpr int kMaxFormulaGroups = kFormulaLevels - 1;

struct CompiledFormula {
    uint8_t code[kCompiledFormulaSize];
};

constexpr int kFormulaTooDeep = 6;            // the argument of 244 for a tenth group

// Returns 1 after an error (its message shown), otherwise the number of
// groups left open (0: the formula is good). `text` is 61 characters.
int compile_formula(const char* text, CompiledFormula& out, const ReportDictionary& dictionary, bool attended);

// The result of a compiled formula over the current field values. Any
// bytes are safe: the walk stops at the end mark or the block's end.
double evaluate_formula(const CompiledFormula& formula, const ReportDictionary& dictionary, const FieldRef* refs);

// A field's current value as a number, by its dictionary type.
double field_as_number(const FieldRef* refs, int field, const ReportDictionary& dictionary);
// An integer field's value: 16 bits as stored in records, 32 where the
// reference is 4 wide (the page number).
long integer_value(const unsigned char* value, int width);
