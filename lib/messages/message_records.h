// The stored layouts of MESSAGES.SYS and HELP.SYS: a numbered message
// text and a help page with its links. Both files are read-only control
// files made by outside tools; this header owns their byte layouts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMessageRecordSize = 100;
constexpr int kMessageTextOffset = 14;
constexpr int kMessageKeyLength = 4;
constexpr int kHelpRecordSize = 1320;
constexpr int kHelpTextOffset = 20;
constexpr int kHelpIdLength = 6;

#pragma pack(push, 1)
// A message of MESSAGES.SYS: key "%04d", then a zero-terminated printf
// format whose arguments the caller passes.
struct MessageRecord {
    uint16_t length;
    char key[kMessageKeyLength];
    char unused[8];
    char text[kMessageRecordSize - kMessageTextOffset];
};
static_assert(sizeof(MessageRecord) == 100);
static_assert(offsetof(MessageRecord, key) == 2);
static_assert(offsetof(MessageRecord, unused) == 6);
static_assert(offsetof(MessageRecord, text) == 14);

// A page of HELP.SYS: its id, the ids of the previous and next pages
// (blank when none), then the zero-terminated screen text, in which the
// byte ESC (1Bh) followed by a column and a row byte places the next
// character.
struct HelpRecord {
    uint16_t length;
    char id[kHelpIdLength];
    char previous[kHelpIdLength];
    char next[kHelpIdLength];
    unsigned char text[kHelpRecordSize - kHelpTextOffset];
};
static_assert(sizeof(HelpRecord) == 1320);
static_assert(offsetof(HelpRecord, id) == 2);
static_assert(offsetof(HelpRecord, previous) == 8);
static_assert(offsetof(HelpRecord, next) == 14);
static_assert(offsetof(HelpRecord, text) == 20);
#pragma pack(pop)

constexpr unsigned char kHelpPlaceByte = 0x1B;
