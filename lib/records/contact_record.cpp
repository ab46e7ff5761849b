// Small rules of the contact and company records: the shared address
// span and the stored form of "no follow-up".
#include "lib/records/contact_record.h"

#include <cstring>

#include "lib/records/record_text.h"

namespace {
void copy_span(void* to, const void* from) {
    std::memcpy(static_cast<unsigned char*>(to) + kAddressAndPhone.offset,
                static_cast<const unsigned char*>(from) + kAddressAndPhone.offset, kAddressAndPhone.size);
}
}  // namespace

void copy_address_and_phone(ContactRecord& to, const CompanyRecord& from) { copy_span(&to, &from); }
void copy_address_and_phone(CompanyRecord& to, const ContactRecord& from) { copy_span(&to, &from); }

bool follow_up_is_none(const char (&next_follow_up)[kFollowUpSize]) { return field_is_blank(next_follow_up); }

void store_next_follow_up(ContactRecord& contact, const char* result) {
    if (std::memcmp(result, NO_FOLLOW_UP, kFollowUpSize) == 0)
        std::memset(contact.next_follow_up, ' ', kFollowUpSize);
    else
        std::memcpy(contact.next_follow_up, result, kFollowUpSize);
}
