// The report's view of a dictionary: its fields and T1 to T9 by number.
#include "reports/report_dictionary.h"

#include <cstring>

const FieldEntry* ReportDictionary::field(int n) const {
    if (n >= 1 && n < count() && n < kDictionarySlots) return &fields.entries[n];
    if (n > count() && n <= count() + kCalcFields) return &calc[n - count() - 1];
    return nullptr;
}

void load_report_dictionary(ReportDictionary& out, const FieldDictionary& loaded) {
    out = ReportDictionary{};
    std::memcpy(&out.fields, &loaded, sizeof loaded);
}
