// libFuzzer target of the calculated-field formulas: any 61 characters
// compiled against a dictionary of every field type and, when they
// compile, evaluated over field values taken from the input; the input's
// bytes are also evaluated as a compiled formula no compiler made.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/report_fuzz_fields.h"
#include "lib/dates/date_messages.h"
#include "reports/calc_formula.h"

namespace {

uint16_t silent(int, MessageArgs, const char*) { return 13; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFields* f = [] {
        set_message_reporter(silent);
        return new FuzzFields();
    }();
    char text[kFormulaTextSize];
    std::memset(text, ' ', sizeof text);
    const size_t n = size < sizeof text ? size : sizeof text;
    std::memcpy(text, data, n);
    const bool attended = size > n && (data[n] & 1) != 0;
    f->fill(data + n, size - n);
    CompiledFormula compiled;
    if (compile_formula(text, compiled, f->dictionary, attended) == 0)
        evaluate_formula(compiled, f->dictionary, f->refs);
    std::memset(compiled.code, 0, sizeof compiled.code);
    std::memcpy(compiled.code, data, size < sizeof compiled.code ? size : sizeof compiled.code);
    evaluate_formula(compiled, f->dictionary, f->refs);
    return 0;
}
