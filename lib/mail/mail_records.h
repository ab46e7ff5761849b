// The e-mail address book EMAIL.SYS (the last header sent and the people
// and groups) and the names of the per-user queue and message files.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMailRecipients = 10;
constexpr int kMailIdSize = 7;
constexpr int kMailMessageLines = 4;
constexpr int kMailLineSize = 30;
constexpr int kGroupMembers = 20;
constexpr char kMailHeaderKey[] = "********";
constexpr char kMailAddressLetter = 'U';

#pragma pack(push, 1)
// "********": the header of the last message, the next one's default.
struct MailHeaderRecord {
    uint16_t length;                // 260
    char key[8];
    char recipients[kMailRecipients][kMailIdSize];
    char subject[60];
    char message_lines[kMailMessageLines][kMailLineSize];
};
static_assert(sizeof(MailHeaderRecord) == 260);
static_assert(offsetof(MailHeaderRecord, key) == 2);
static_assert(offsetof(MailHeaderRecord, recipients) == 10);
static_assert(offsetof(MailHeaderRecord, subject) == 80);
static_assert(offsetof(MailHeaderRecord, message_lines) == 140);

// "U" + id: a person, or a group of up to 20 ids.
struct MailAddressRecord {
    uint16_t length;
    char kind;                      // 'U'
    char id[kMailIdSize];
    char name[30];
    char address[38];
    char is_group;                  // 'Y'
    char members[kGroupMembers][kMailIdSize];
};
static_assert(sizeof(MailAddressRecord) == 219);
static_assert(offsetof(MailAddressRecord, id) == 3);
static_assert(offsetof(MailAddressRecord, name) == 10);
static_assert(offsetof(MailAddressRecord, address) == 40);
static_assert(offsetof(MailAddressRecord, is_group) == 78);
static_assert(offsetof(MailAddressRecord, members) == 79);
#pragma pack(pop)

// A header of blanks with its key and length, as a new message starts.
MailHeaderRecord blank_mail_header();
