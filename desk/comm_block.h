// The comm file as stored: the 2752-byte block through which the menu
// program hands compdesk (and rekey) the database, the user and the user's
// preferences, and through which compdesk hands back what the user changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/records/output_records.h"
#include "lib/settings/settings_records.h"

constexpr size_t kCommBlockSize = 2752;
constexpr size_t kPendingMacroBytes = 1024;
constexpr size_t kPendingMacroCodes = kPendingMacroBytes / 2;
constexpr int kCommColours = 5;
constexpr int kCommOptionWords = 5;

// The five option words, in their stored order.
enum CommOptionWord {
    kOptionDosCommands = 0,      // non-zero: DOS commands allowed
    kOptionRecordSecurity = 1,   // non-zero: record security on
    kOptionModemPresent = 2,     // 1: a modem is present
    kOptionFormal = 3,           // 1: formal salutations
    kOptionLetters = 4,          // 1: the letters screen's option
};

#pragma pack(push, 1)
struct CommBlock {
    char menu_head[41];                  // the menu program's own
    char menu_number[45];                // decimal digits; not read here
    char option_letters[10];
    char number_prefix[3];               // of new contact and company numbers
    char gap_99;
    char database_name[10];
    char gap_110;
    char company_name[30];               // registered company name
    char gap_141[3];
    char data_dir[66];                   // P1.DAT to P3.DAT, DDB.SYS, DCB.SYS
    char gap_210;
    char activity_dir[66];               // P4.DAT
    char gap_277;
    char definitions_dir[66];            // CP5.DAT to CP7.DAT, the sort file
    char gap_344;
    char modem_setup_1[45];
    char modem_setup_2[45];
    char default_country[2];
    char company_file;                   // 'Y': the database has a company file
    char task_list_key[15];              // name (10), then zero bytes
    char gap_453[5];
    char user_name[30];
    char gap_488;
    char user_code[5];                   // id (3), group letter, zero
    char printer_form[7];                // "******" for none, then zero
    char find_key_digit;                 // key path the find screens start with
    char gap_502[11];
    char work_file_name[9];              // the activity listing's work file
    int16_t option_words[kCommOptionWords];
    char gap_532[2];
    int16_t modem_ready;                 // 1 once the modem answered
    int16_t follow_up_rule;              // 0 to 9
    int16_t colours[kCommColours];       // frame, prompt, data, error, background
    int16_t multi_user;                  // above 1: multi-user mode
    char gap_550[4];
    int16_t modem_port;                  // 0 for the first serial port
    int16_t access_level;
    int16_t clear_attribute;
    char new_numbers_unasked;            // 'Y': new numbers without asking
    char gap_561[101];
    KeySetup contact_key_setup;          // read by rekey only
    OutputSettings output;
    uint16_t pending_macro[kPendingMacroCodes];   // key codes, a zero word ends them
};
#pragma pack(pop)

static_assert(sizeof(CommBlock) == kCommBlockSize);
static_assert(offsetof(CommBlock, menu_number) == 41);
static_assert(offsetof(CommBlock, option_letters) == 86);
static_assert(offsetof(CommBlock, number_prefix) == 96);
static_assert(offsetof(CommBlock, database_name) == 100);
static_assert(offsetof(CommBlock, company_name) == 111);
static_assert(offsetof(CommBlock, data_dir) == 144);
static_assert(offsetof(CommBlock, activity_dir) == 211);
static_assert(offsetof(CommBlock, definitions_dir) == 278);
static_assert(offsetof(CommBlock, modem_setup_1) == 345);
static_assert(offsetof(CommBlock, modem_setup_2) == 390);
static_assert(offsetof(CommBlock, default_country) == 435);
static_assert(offsetof(CommBlock, company_file) == 437);
static_assert(offsetof(CommBlock, task_list_key) == 438);
static_assert(offsetof(CommBlock, user_name) == 458);
static_assert(offsetof(CommBlock, user_code) == 489);
static_assert(offsetof(CommBlock, printer_form) == 494);
static_assert(offsetof(CommBlock, find_key_digit) == 501);
static_assert(offsetof(CommBlock, work_file_name) == 513);
static_assert(offsetof(CommBlock, option_words) == 522);
static_assert(offsetof(CommBlock, option_words) + 2 * kOptionRecordSecurity == 524);
static_assert(offsetof(CommBlock, option_words) + 2 * kOptionModemPresent == 526);
static_assert(offsetof(CommBlock, option_words) + 2 * kOptionFormal == 528);
static_assert(offsetof(CommBlock, option_words) + 2 * kOptionLetters == 530);
static_assert(offsetof(CommBlock, modem_ready) == 534);
static_assert(offsetof(CommBlock, follow_up_rule) == 536);
static_assert(offsetof(CommBlock, colours) == 538);
static_assert(offsetof(CommBlock, multi_user) == 548);
static_assert(offsetof(CommBlock, modem_port) == 554);
static_assert(offsetof(CommBlock, access_level) == 556);
static_assert(offsetof(CommBlock, clear_attribute) == 558);
static_assert(offsetof(CommBlock, new_numbers_unasked) == 560);
static_assert(offsetof(CommBlock, contact_key_setup) == 662);
static_assert(offsetof(CommBlock, output) == 908);
static_assert(offsetof(CommBlock, pending_macro) == 1728);
