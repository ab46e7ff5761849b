// The printer's translation of characters 128 to 169: the process's one
// table, loaded from printer.drv at start and used by every printed line.
#pragma once

#include "lib/records/output_records.h"

// The process's table; all '?' until printer.drv is loaded.
PrinterTranslationTable& printer_translation();
// Reads printer.drv from the current directory: entries "%c=%d" (a
// character, '=', a decimal code). A missing file leaves the table as it
// is; a malformed entry is passed over to the end of its line.
void load_printer_translation();
// The byte to send for ch: its code from the table for 128 to 169.
unsigned char translate_for_printer(unsigned char ch);
