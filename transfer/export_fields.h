// One export value: its text by field type (numbers, dates, phones, times,
// codes translated to their descriptions), and the field writer that puts
// it on a line in the export's format: quoted and comma-separated in
// "ACD", at its fixed width in "FFF".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The export's line format.
enum class ExportFormat { kAcd, kFff };

// How one line is being written: its format and whether the next field is
// the line's first without a separator (a record line with a blank tag).
struct ExportLine {
    ExportFormat format = ExportFormat::kAcd;
    std::string* text = nullptr;
    bool no_separator_next = false;
};

// Appends bytes as they are (tags, the closing line, line ends).
void put_export_raw(ExportLine& line, std::string_view bytes);
// Appends a field: in "ACD" a comma (unless the line says none), then the
// number form (trailing blanks and control characters cut, then leading
// blanks) or the text form (trailing blanks and control characters cut,
// quoted, an inner quote doubled); in "FFF" the value as it is.
void put_export_field(ExportLine& line, std::string_view value, bool number);
void put_export_line_end(ExportLine& line);

// "%W.Ps" of a stored field: at most `precision` bytes up to a zero byte,
// padded with blanks to `width` on the left (right-aligned) or the right.
void append_text(std::string& out, const char* value, size_t precision, size_t width, bool left = false);

// What a value is formatted with.
struct ExportValueForm {
    int type = 0;                    // FieldType
    int length = 0;                  // the dictionary length
    int decimals = 0;
    char code_letter = ' ';          // the code table of a coded field, or blank
    bool translate = false;          // codes as their 20-character descriptions
    bool cap_numbers = true;         // numbers beyond +-2147483647 as 16 stars (contacts)
    int code_handle = 0;             // P3.DAT
};

// The value's export text into out (replaced); true when it is a number
// (the number form), false for text.
bool format_export_value(std::string& out, const unsigned char* value, const ExportValueForm& form);

// The 20-character description of code `code` in table `table` of P3.DAT,
// blanks when it is not there.
void append_code_description(std::string& out, int code_handle, char table, std::string_view code);
