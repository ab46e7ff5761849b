// The layout compiler: reads a report layout's lines character by
// character into band code, literal text at its columns, bracketed items
// as band starts, page control, calculated fields, prompts and field
// references bound through the field dictionary. Owns the compile errors.
#pragma once

#include <cstdint>

#include "lib/messages/message_numbers.h"
#include "reports/band_code.h"
#include "reports/report_fields.h"
#include "reports/report_records.h"
#include "reports/report_variant.h"

// The columns a printed line is assembled in.
constexpr int kLineBufferSize = 220;
constexpr int kPendingTextSize = 201;
constexpr int kItemWordSize = 40;

// What a layout is compiled for.
struct LayoutTarget {
    const ReportDictionary* own = nullptr;       // the report's own record
    const ReportDictionary* company = nullptr;   // {...} items; nullptr: braces are text
    const ReportDefinition* header = nullptr;    // which T slots are defined
    const BandNames* bands = &kContactBands;
    bool company_report = false;                 // D items from DCB.SYS; date breaks at most 6
    bool prompts = true;                         // Pn items (not in the CONTACTS listing)
    uint32_t allowed_bands = ~0u;                // bit per BandIndex; another band fails with message 535
    ReportVariant variant{};                     // NO BREAK, PAGE=1, Tn items, message 183
};

struct CompiledLayout {
    BandCode code;
    int16_t break_widths[kBreakBands];
    PromptTable prompts;
    bool no_break;
};

// 1 when the layout compiled, 0 when it failed (message 160, a band the
// target does not allow, or band code that does not fit its block). Message 183 stands at row 12
// meanwhile, unless the target's variant leaves it out.
int compile_report_layout(CompiledLayout& out, const ReportLayout& layout, const LayoutTarget& target);
