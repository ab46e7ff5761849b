// printer.drv: the printer's codes for characters 128 to 169. The file is
// text; each entry is a character (code page 437 byte), '=' and a decimal
// code. Entries with code 0 or a character outside the range are ignored.
#include <cstdio>
#include <cstring>

#include "lib/output/printer_translation.h"
#include "platform/dos/path_mapping.h"

namespace {

PrinterTranslationTable blank_table() {
    PrinterTranslationTable t;
    std::memset(t.codes, '?', sizeof t.codes);
    return t;
}

PrinterTranslationTable g_table = blank_table();

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1A; }

void skip_line(std::FILE* f) {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {}
}

// One entry at the file position; false at end of file.
bool read_entry(std::FILE* f) {
    int c;
    while ((c = std::fgetc(f)) != EOF && is_space(c)) {}
    if (c == EOF) return false;
    const int ch = c;
    if (std::fgetc(f) != '=') {
        skip_line(f);
        return true;
    }
    long code = 0;
    int digits = 0;
    while ((c = std::fgetc(f)) != EOF && c >= '0' && c <= '9' && digits < 6) {
        code = code * 10 + (c - '0');
        ++digits;
    }
    if (c != EOF && c != '\n') skip_line(f);
    if (digits > 0 && code != 0 && code <= 255 && ch >= kFirstTranslated && ch <= kLastTranslated)
        g_table.codes[ch - kFirstTranslated] = static_cast<unsigned char>(code);
    return c != EOF;
}

}  // namespace

PrinterTranslationTable& printer_translation() { return g_table; }

void load_printer_translation() {
    const std::string path = dos::to_linux_path("printer.drv");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    while (read_entry(f)) {}
    std::fclose(f);
}

unsigned char translate_for_printer(unsigned char ch) {
    if (ch < kFirstTranslated || ch > kLastTranslated) return ch;
    return g_table.codes[ch - kFirstTranslated];
}
