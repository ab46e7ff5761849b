// Fields 1 to 11 and T1 to T9 of a report: their dictionary entries, their
// references, and compiling and evaluating the calculated fields.
#include "reports/report_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/settings/national_style.h"
#include "lib/merge/merge_fields.h"

namespace {

// Gives the report's own fields a dictionary entry and a reference to their value, so that they
// are read in the same way as stored fields. prepare_report_fields sets up the system fields,
// address lines and calculated fields, then compiles the formulas; evaluate_calc_fields later
// fills in the results. The references point into the caller's SystemValues and CalcState array,
// so both must stay in place while the references are used. The dictionary has to be loaded
// beforehand, as its field count decides the numbers of T1 to T9.
FieldEntry entry_of(uint8_t type, uint8_t length, uint8_t decimals) {
    FieldEntry e{};
    e.type = type;
    e.length = length;
    e.decimals = decimals;
    return e;
}

// The type a calculated field prints and reads as; a printable kind other
// than '$' and '%' counts as a number.
uint8_t calc_type(char kind) {
    if (kind == '$') return kDollar;
    if (kind == '%') return kPercent;
    return kNumeric;
}

// The cast makes characters above 127 count as defined where char is signed; blanks and control
// characters do not.
bool slot_defined(const CalcField& slot) { return static_cast<unsigned char>(slot.kind) > ' '; }

}  // namespace

void bind_no_values(FieldRef* refs, unsigned char* none) {
    std::memset(none, 0, kNoValueSize);
    for (int n = 0; n < kReportFieldSlots; ++n) refs[n] = {none, 0};
}

void build_today_text(char out[kTodayTextSize]) {
    const CalendarDate t = today();
    const char* weekday = weekday_name(day_of_week(t.year, t.month, t.day));
    const int first = eurodate_set() ? t.day : t.month;
    const int second = eurodate_set() ? t.month : t.day;
    char text[40];
    std::snprintf(text, sizeof text, "%3.3s %02d/%02d/%04d", weekday, first, second, t.year);
    // Three letters, a blank and a ten-character date make 14 characters; the limit of 16 leaves
    // room for the NUL whatever the numbers are.
    std::snprintf(out, kTodayTextSize, "%.16s", text);
}

int prepare_report_fields(ReportDictionary& dictionary, FieldRef* refs, SystemValues& values,
                          const ReportDefinition& header, CalcState calcs[kCalcFields], bool attended,
                          bool compile, const ReportVariant& variant) {
    FieldEntry* e = dictionary.fields.entries;
    e[kFieldToday] = entry_of(kAlpha, kTodayTextSize - 1, 0);
    e[kFieldPageNumber] = entry_of(kInteger, 5, 0);
    e[kFieldRecordCount] = entry_of(kNumeric, 5, 0);
    refs[kFieldToday] = {reinterpret_cast<unsigned char*>(values.today), kTodayTextSize - 1};
    refs[kFieldPageNumber] = {reinterpret_cast<unsigned char*>(&values.page_number), sizeof values.page_number};
    refs[kFieldRecordCount] = {reinterpret_cast<unsigned char*>(&values.record_count), 8};
    // Without the record count, field 3 becomes an integer that is 1, and its type and width must
    // change along with the pointer.
    if (!variant.record_count_field) {
        values.one = 1;
        e[kFieldRecordCount] = entry_of(kInteger, 5, 0);
        refs[kFieldRecordCount] = {reinterpret_cast<unsigned char*>(&values.one), sizeof values.one};
    }
    for (int line = 0; line < kAddressBlockLines; ++line) {
        e[kFirstAddressLineField + line] = entry_of(kAlpha, kAddressLineWidth, 0);
        if (variant.named_address_lines) {
            char name[sizeof e->name + 1];
            std::snprintf(name, sizeof name, "Address Block %d", line + 1);
            std::memcpy(e[kFirstAddressLineField + line].name, name, sizeof e->name);
        }
        refs[kFirstAddressLineField + line] = {
            reinterpret_cast<unsigned char*>(values.address + line * kAddressLineWidth), kAddressLineWidth};
    }
    for (int slot = 0; slot < kCalcFields; ++slot) {
        const CalcField& field = header.calc[slot];
        CalcState& state = calcs[slot];
        state = CalcState{};
        if (!slot_defined(field)) continue;
        state.kind = field.kind;
        // The entry holds the width in one byte, so only the low byte is kept: 266 becomes 10.
        state.width = static_cast<int16_t>(field.width & 0xFF);
        state.decimals = static_cast<int16_t>(field.decimals & 0xFF);
        dictionary.calc[slot] = entry_of(calc_type(field.kind), static_cast<uint8_t>(state.width),
                                         static_cast<uint8_t>(state.decimals));
        refs[dictionary.calc_field(slot + 1)] = {reinterpret_cast<unsigned char*>(&state.value), 8};
    }
    // Formulas are compiled in a second pass, when all defined slots have their entries, so the
    // formula of T2 can find T5. The first failure ends the pass and leaves later slots
    // uncompiled.
    for (int slot = 0; slot < kCalcFields && compile; ++slot) {
        if (calcs[slot].kind == 0) continue;
        if (compile_formula(header.calc[slot].formula, calcs[slot].formula, dictionary, attended) != 0) return 1;
    }
    return 0;
}

void bind_short_integers(FieldRef* refs, const FieldDictionary& dictionary) {
    const int count = std::min<int>(dictionary.field_count, kDictionarySlots);
    // Starting at the stored fields leaves the page number at its four bytes.
    for (int n = kFirstStoredField; n < count; ++n)
        if (dictionary.entries[n].type == kInteger) refs[n].width = 2;
}

// The references point at these values, so T3 can use the T1 just computed, while T1 naming T3
// reads the result of the previous evaluation, or 0 the first time.
void evaluate_calc_fields(CalcState calcs[kCalcFields], const ReportDictionary& dictionary, const FieldRef* refs) {
    for (int slot = 0; slot < kCalcFields; ++slot)
        if (calcs[slot].kind != 0) calcs[slot].value = evaluate_formula(calcs[slot].formula, dictionary, refs);
}
