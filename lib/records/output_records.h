// The report output's stored layouts: the output settings that the run
// settings and the comm block hold, and the PARM.SYS printer, printer-choice
// and form records; plus the printer translation table read from
// printer.drv and its loader.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kControlStrings = 26;
constexpr int kControlStringSize = 30;
constexpr size_t kOutputChoiceSize = 37;
constexpr int kOutputKinds = 30;

// Control strings the channel itself sends.
constexpr int kStringPageEnd = 0;
constexpr int kStringLineEnd = 1;
constexpr int kStringOpen1 = 23;
constexpr int kStringOpen2 = 5;
constexpr int kStringOpen3 = 9;

// Destinations.
constexpr char kToFile = 'F';
constexpr char kToScreen = 'S';
constexpr char kToMail = 'E';
constexpr char kNoDestination = ' ';

#pragma pack(push, 1)
struct OutputSettings {
    char destination;               // '1'-'3' LPT1-LPT3, 'F', 'S', 'E', blank
    char printer_code[7];           // 6 characters and a zero
    char file_name[30];             // ">>" anywhere in it: append
    char unused_38;
    char printer_type;              // '1': check the status before printing
    char control_strings[kControlStrings][kControlStringSize];   // zero-terminated when shorter
};
static_assert(sizeof(OutputSettings) == 820);
static_assert(offsetof(OutputSettings, printer_code) == 1);
static_assert(offsetof(OutputSettings, file_name) == 8);
static_assert(offsetof(OutputSettings, printer_type) == 39);
static_assert(offsetof(OutputSettings, control_strings) == 40);

// PARM.SYS "P" + printer code.
struct PrinterRecord {
    uint16_t length;
    char key[7];
    char description[30];
    char printer_type;
    char control_strings[kControlStrings][kControlStringSize];
};
static_assert(sizeof(PrinterRecord) == 820);
static_assert(offsetof(PrinterRecord, key) == 2);
static_assert(offsetof(PrinterRecord, printer_type) == 39);
static_assert(offsetof(PrinterRecord, control_strings) == 40);

// PARM.SYS "p" + user id (3) + "xxx": one saved choice per kind of output.
struct PrinterChoiceRecord {
    uint16_t length;                // 1120
    char key[7];
    char choices[kOutputKinds][kOutputChoiceSize];
    char unused_1119;
};
static_assert(sizeof(PrinterChoiceRecord) == 1120);
static_assert(offsetof(PrinterChoiceRecord, choices) == 9);

// PARM.SYS "F" + form code: the page or label form.
struct FormRecord {
    uint16_t length;
    char key[7];
    char description[31];
    int16_t labels_across;
    int16_t lines_per_page;
    int16_t width;
    char single_sheets;             // 'N': stop before each sheet
    char check_form;                // 'Y': ask to check the form first
    unsigned char unused_48[16];
};
static_assert(sizeof(FormRecord) == 64);
static_assert(offsetof(FormRecord, key) == 2);
static_assert(offsetof(FormRecord, labels_across) == 40);
static_assert(offsetof(FormRecord, lines_per_page) == 42);
static_assert(offsetof(FormRecord, width) == 44);
static_assert(offsetof(FormRecord, single_sheets) == 46);
static_assert(offsetof(FormRecord, check_form) == 47);
#pragma pack(pop)

// The printer's codes for characters 128 to 169.
constexpr int kFirstTranslated = 128;
constexpr int kLastTranslated = 169;
struct PrinterTranslationTable {
    unsigned char codes[kLastTranslated - kFirstTranslated + 1];
};
static_assert(sizeof(PrinterTranslationTable) == 42);


// PARM.SYS keys.
constexpr char kPrinterKeyLetter = 'P';
constexpr char kChoiceKeyLetter = 'p';
constexpr char kFormKeyLetter = 'F';
