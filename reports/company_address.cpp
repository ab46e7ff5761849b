// The company's fields under the contact's numbers, and the company's
// address block built from them.
#include "reports/company_address.h"

#include <algorithm>
#include <cstring>

namespace {

// Fields up to the dial type are the same in both records; the highest
// number a translation writes sets the view's field count.
constexpr int kSharedFields = 31;

}  // namespace

void build_company_address_view(CompanyAddressView& view, const RecordFields& company,
                                std::span<const FieldTranslation> translation) {
    view = CompanyAddressView{};
    int count = kSharedFields + 1;
    for (const FieldTranslation& t : translation) count = std::max(count, t.contact + 1);
    view.dictionary.field_count = static_cast<uint16_t>(count);
    for (int n = 0; n < kDictionarySlots; ++n) view.refs[n] = {view.none, 0};
    auto take = [&](int as, int from) {
        const FieldEntry* e = company.dictionary.field(from);
        if (e == nullptr || as >= kDictionarySlots) return;
        view.dictionary.entries[as] = *e;
        view.refs[as] = company.refs[from];
    };
    for (int n = 1; n <= kSharedFields; ++n) take(n, n);
    for (const FieldTranslation& t : translation) take(t.contact, t.company);
}

int16_t build_company_address_block(char out[kAddressBlockSize], const CompanyAddressView& view,
                                    const unsigned char* company, int code_handle) {
    return build_address_block(out, view.refs, view.dictionary, company, 1, code_handle, kCompanyCountryOffset);
}
