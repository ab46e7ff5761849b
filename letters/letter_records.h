// The stored records of letters: the letter header of P5.DAT, a page of a
// letter's text in P6.DAT and the fax settings of PARM.SYS, with the keys
// they are read under. Owns nothing but their layouts and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/records/definition_header.h"
#include "lib/records/record_text.h"

constexpr size_t kLetterDefinitionSize = 704;
constexpr size_t kLetterPageBufferSize = 13310;
// Readers of a page's lines stop here at the latest.
constexpr size_t kLetterPageTextEnd = 13300;
constexpr size_t kLetterKeyLength = 7;         // "L" and the code
constexpr int kLastLetterPage = 99;
constexpr size_t kLetterLineLimit = 132;
constexpr size_t kDocumentPathSize = 41;

constexpr int kFaxCommandLines = 6;
constexpr size_t kFaxCommandWidth = 50;
constexpr char kFaxSettingsKey[] = "*FAX   ";

#pragma pack(push, 1)
// P5.DAT "L" + code: the definition head with the letter's own fields.
struct LetterDefinition {
    uint16_t length;                 // 704
    char kind;                       // 'L'
    char code[6];
    char title[30];
    char form_code[6];               // PARM.SYS "F" + form code
    int16_t left_margin;             // first printed column
    int16_t right_margin;            // last printed column
    int16_t first_page;              // 0: the letter has no text
    int16_t last_page;
    char address_title;              // 'Y': the address block keeps field 37
    char next_letter[6];             // blank: the sequence ends here
    int16_t days_to_next;            // 0: the next letter has no due date
    char word_processor_kind;        // '1' to '5': an outside word processor's document
    char document[kDocumentPathSize];   // NUL-ended
    double amount;                   // copied into the letter-sent activity
    unsigned char unused_112[539];
    char checked_out;                // 'Y' while a user edits the document
    char holder[3];
    unsigned char unused_655[49];
};
static_assert(sizeof(LetterDefinition) == kLetterDefinitionSize);
static_assert(sizeof(LetterDefinition) == sizeof(DefinitionHeader));
static_assert(offsetof(LetterDefinition, kind) == offsetof(DefinitionHeader, kind));
static_assert(offsetof(LetterDefinition, code) == offsetof(DefinitionHeader, code));
static_assert(offsetof(LetterDefinition, title) == offsetof(DefinitionHeader, title));
static_assert(offsetof(LetterDefinition, form_code) == 39);
static_assert(offsetof(LetterDefinition, left_margin) == 45);
static_assert(offsetof(LetterDefinition, right_margin) == 47);
static_assert(offsetof(LetterDefinition, first_page) == 49);
static_assert(offsetof(LetterDefinition, last_page) == 51);
static_assert(offsetof(LetterDefinition, address_title) == 53);
static_assert(offsetof(LetterDefinition, next_letter) == 54);
static_assert(offsetof(LetterDefinition, days_to_next) == 60);
static_assert(offsetof(LetterDefinition, word_processor_kind) == 62);
static_assert(offsetof(LetterDefinition, document) == 63);
static_assert(offsetof(LetterDefinition, amount) == 104);
static_assert(offsetof(LetterDefinition, unused_112) == 112);
static_assert(offsetof(LetterDefinition, checked_out) == 651);
static_assert(offsetof(LetterDefinition, holder) == 652);
static_assert(offsetof(LetterDefinition, unused_655) == 655);

// P6.DAT "L" + code + "%02d": one page of a letter, in its read buffer.
// The lines follow one another, each ended by a NUL.
struct LetterPage {
    uint16_t length;                 // 15 + the stored lines with their NULs
    char key[9];
    int16_t previous_page;           // 0: none
    int16_t next_page;               // 0: the last page
    char text[kLetterPageBufferSize - 15];
};
static_assert(sizeof(LetterPage) == kLetterPageBufferSize);
static_assert(offsetof(LetterPage, key) == 2);
static_assert(offsetof(LetterPage, previous_page) == 11);
static_assert(offsetof(LetterPage, next_page) == 13);
static_assert(offsetof(LetterPage, text) == 15);
constexpr size_t kLetterPageKeyLength = sizeof LetterPage::key;

// PARM.SYS "*FAX   ": the fax program's command lines and the printer
// whose control strings the fax documents are printed with.
struct FaxSettings {
    uint16_t length;
    char key[7];
    unsigned char unused_9[5];
    char command_lines[kFaxCommandLines][kFaxCommandWidth];   // blank-padded; blank: left out
    char printer_code[6];
};
static_assert(sizeof(FaxSettings) == 320);
static_assert(offsetof(FaxSettings, key) == 2);
static_assert(offsetof(FaxSettings, command_lines) == 14);
static_assert(offsetof(FaxSettings, printer_code) == 314);
#pragma pack(pop)

// The letter's 7-byte key "L%6.6s".
KeyText letter_key(std::string_view code);
// The page's key: the 7-byte letter key and "%02d" of the page number.
KeyText letter_page_key(const char* letter_key7, int page);

// Reads P5.DAT "L%6.6s" into `letter`; a record longer than the header is
// read for its head. The file layer's status (4: not found).
int16_t read_letter_definition(int handle, std::string_view code, LetterDefinition& letter);
// Reads page n into `page`, which is cleared first. A page number outside
// 1 to 99 has no record (status 4).
int16_t read_letter_page(int handle, const char* letter_key7, int n, LetterPage& page);
// Reads "*FAX   " of PARM.SYS into a zero-filled record.
int16_t read_fax_settings(int handle, FaxSettings& settings);
