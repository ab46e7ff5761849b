// The contact (P1.DAT) and company (P2.DAT) records: their fixed parts as
// stored, the address block they share, and the dictionary area that
// follows. Every program reads them into buffers of kRecordBufferSize.
#pragma once

#include <cstddef>
#include <cstdint>

// A contact or company never exceeds the buffer programs read it into.
constexpr size_t kRecordBufferSize = 5290;
constexpr size_t kRecordIdSize = 10;

// The follow-up start value of rules 4 and 8: above every real date and code.
constexpr char NO_FOLLOW_UP[] = "99999999999";
constexpr size_t kFollowUpSize = 11;
static_assert(sizeof(NO_FOLLOW_UP) == kFollowUpSize + 1);

#pragma pack(push, 1)

// The address block: company name first, then the street part that the
// dictionary divides into its street fields, city, state and zip.
struct AddressBlock {
    char company_name[30];
    char street[90];
    char city[20];
    char state[2];
    char zip[10];
};
static_assert(sizeof(AddressBlock) == 152);
static_assert(offsetof(AddressBlock, street) == 30);
static_assert(offsetof(AddressBlock, city) == 120);
static_assert(offsetof(AddressBlock, state) == 140);
static_assert(offsetof(AddressBlock, zip) == 142);

struct ContactRecord {
    uint16_t length;
    char record_number[10];          // key 0
    AddressBlock address_block;      // the company's while use_company_address is 'Y'
    char phone[20];
    char extension[4];
    char dial_type;                  // '1' to '6'
    char prefix[10];                 // code table '9'
    char first_name[15];
    char middle_initial;
    char last_name[20];
    char salutation[30];
    char job_title[30];              // a description of code table '7'
    char first_activity_date[8];
    char last_activity_date[8];
    char last_activity_code[3];
    char next_follow_up[11];         // date (8) and code (3); blanks or zeros: none
    char owner[4];                   // rep initials (3) and group character
    char next_letter_code[6];
    char next_letter_date[8];
    char changed_date[8];
    char exported_date[8];
    char company_copy[4];            // goes with the country to a company made from the contact
    char country[2];                 // code table '6'
    char imported_date[8];
    char fax[20];
    char remote_changed;             // 'Y' when changed since the last REMOTE export
    char unused_394;
    char use_company_address;        // 'Y' or 'N'
    char company_number[10];
    unsigned char dictionary_fields[kRecordBufferSize - 406];
};
static_assert(sizeof(ContactRecord) == kRecordBufferSize);
static_assert(offsetof(ContactRecord, record_number) == 2);
static_assert(offsetof(ContactRecord, address_block) == 12);
static_assert(offsetof(ContactRecord, address_block) + offsetof(AddressBlock, street) == 42);
static_assert(offsetof(ContactRecord, address_block) + offsetof(AddressBlock, city) == 132);
static_assert(offsetof(ContactRecord, address_block) + offsetof(AddressBlock, state) == 152);
static_assert(offsetof(ContactRecord, address_block) + offsetof(AddressBlock, zip) == 154);
static_assert(offsetof(ContactRecord, phone) == 164);
static_assert(offsetof(ContactRecord, extension) == 184);
static_assert(offsetof(ContactRecord, dial_type) == 188);
static_assert(offsetof(ContactRecord, prefix) == 189);
static_assert(offsetof(ContactRecord, first_name) == 199);
static_assert(offsetof(ContactRecord, middle_initial) == 214);
static_assert(offsetof(ContactRecord, last_name) == 215);
static_assert(offsetof(ContactRecord, salutation) == 235);
static_assert(offsetof(ContactRecord, job_title) == 265);
static_assert(offsetof(ContactRecord, first_activity_date) == 295);
static_assert(offsetof(ContactRecord, last_activity_date) == 303);
static_assert(offsetof(ContactRecord, last_activity_code) == 311);
static_assert(offsetof(ContactRecord, next_follow_up) == 314);
static_assert(offsetof(ContactRecord, owner) == 325);
static_assert(offsetof(ContactRecord, next_letter_code) == 329);
static_assert(offsetof(ContactRecord, next_letter_date) == 335);
static_assert(offsetof(ContactRecord, changed_date) == 343);
static_assert(offsetof(ContactRecord, exported_date) == 351);
static_assert(offsetof(ContactRecord, company_copy) == 359);
static_assert(offsetof(ContactRecord, country) == 363);
static_assert(offsetof(ContactRecord, imported_date) == 365);
static_assert(offsetof(ContactRecord, fax) == 373);
static_assert(offsetof(ContactRecord, remote_changed) == 393);
static_assert(offsetof(ContactRecord, unused_394) == 394);
static_assert(offsetof(ContactRecord, use_company_address) == 395);
static_assert(offsetof(ContactRecord, company_number) == 396);
static_assert(offsetof(ContactRecord, dictionary_fields) == 406);

struct CompanyRecord {
    uint16_t length;
    char company_number[10];         // key 0
    AddressBlock address_block;
    char phone[20];
    char extension[4];
    char dial_type;
    char owner[4];                   // rep initials (3) and group character
    char changed_date[8];
    char exported_date[8];
    char contact_copy[4];            // the contact's 4 characters at 359
    char country[2];
    char imported_date[8];
    char fax[20];
    char remote_changed;
    unsigned char dictionary_fields[kRecordBufferSize - 244];
};
static_assert(sizeof(CompanyRecord) == kRecordBufferSize);
static_assert(offsetof(CompanyRecord, company_number) == 2);
static_assert(offsetof(CompanyRecord, address_block) == 12);
static_assert(offsetof(CompanyRecord, phone) == 164);
static_assert(offsetof(CompanyRecord, extension) == 184);
static_assert(offsetof(CompanyRecord, dial_type) == 188);
static_assert(offsetof(CompanyRecord, owner) == 189);
static_assert(offsetof(CompanyRecord, changed_date) == 193);
static_assert(offsetof(CompanyRecord, exported_date) == 201);
static_assert(offsetof(CompanyRecord, contact_copy) == 209);
static_assert(offsetof(CompanyRecord, country) == 213);
static_assert(offsetof(CompanyRecord, imported_date) == 215);
static_assert(offsetof(CompanyRecord, fax) == 223);
static_assert(offsetof(CompanyRecord, remote_changed) == 243);
static_assert(offsetof(CompanyRecord, dictionary_fields) == 244);

#pragma pack(pop)

// Where code that holds either kind of record finds its number and its owner.
constexpr size_t kRecordNumberOffset = offsetof(ContactRecord, record_number);
static_assert(offsetof(CompanyRecord, company_number) == kRecordNumberOffset);
constexpr size_t kContactOwnerOffset = offsetof(ContactRecord, owner);   // 325
constexpr size_t kCompanyOwnerOffset = offsetof(CompanyRecord, owner);   // 189

constexpr uint16_t kContactFixedLength = offsetof(ContactRecord, dictionary_fields);
constexpr uint16_t kCompanyFixedLength = offsetof(CompanyRecord, dictionary_fields);

// Spans that always move as one piece, as byte offsets into the record.
struct RecordSpan {
    size_t offset;
    size_t size;
};
// Address block, phone and extension line up in contacts and companies.
constexpr RecordSpan kAddressAndPhone{offsetof(ContactRecord, address_block),
                                      offsetof(ContactRecord, dial_type) - offsetof(ContactRecord, address_block)};
static_assert(kAddressAndPhone.offset == offsetof(CompanyRecord, address_block));
static_assert(kAddressAndPhone.offset + kAddressAndPhone.size == offsetof(CompanyRecord, dial_type));
static_assert(kAddressAndPhone.size == 176);
// The contact's activity summary: first and last activity, next follow-up.
constexpr RecordSpan kActivitySummary{offsetof(ContactRecord, first_activity_date),
                                      offsetof(ContactRecord, owner) - offsetof(ContactRecord, first_activity_date)};
static_assert(kActivitySummary.size == 30);
// Letter series, changed and exported dates.
constexpr RecordSpan kLetterAndDates{offsetof(ContactRecord, next_letter_code),
                                     offsetof(ContactRecord, company_copy) - offsetof(ContactRecord, next_letter_code)};
static_assert(kLetterAndDates.size == 30);
// Fax number and the remote-change flag.
constexpr RecordSpan kFaxAndRemote{offsetof(ContactRecord, fax),
                                   offsetof(ContactRecord, unused_394) - offsetof(ContactRecord, fax)};
static_assert(kFaxAndRemote.size == 21);

// Copies the address block with phone and extension from one record to the other.
void copy_address_and_phone(ContactRecord& to, const CompanyRecord& from);
void copy_address_and_phone(CompanyRecord& to, const ContactRecord& from);

// True when the contact has no open follow-up (11 blanks or 11 zero bytes).
bool follow_up_is_none(const char (&next_follow_up)[kFollowUpSize]);
// Stores the result of a follow-up search; the start value NO_FOLLOW_UP
// is never stored, it becomes 11 blanks.
void store_next_follow_up(ContactRecord& contact, const char* result);
