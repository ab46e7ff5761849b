// Export values and the field writer. A quote inside a quoted value is
// doubled, so that a reader (this system's import or a CSV reader) gets
// the value back unchanged instead of a shifted line.
#include "transfer/export_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/dictionary/field_types.h"
#include "lib/fatal/file_error.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "platform/dos/environment.h"

namespace {

// Turns stored field values into text and appends them to an export line. format_export_value
// makes the text at its column width and reports whether it is a number; put_export_field takes
// such a flag and either keeps the width (FFF) or trims, separates and quotes.
constexpr double kLargestExported = 2147483647.0;
constexpr char kStars[] = "****************";
constexpr size_t kCodeDescription = 20;

// The cast matters where char is signed: bytes from 0x80 up would be negative there and be cut as
// blanks.
bool is_cut(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view without_trailing(std::string_view v) {
    while (!v.empty() && is_cut(v.back())) v.remove_suffix(1);
    return v;
}

bool europhon() { return dos::environment_has("EUROPHON"); }

}  // namespace

void put_export_raw(ExportLine& line, std::string_view bytes) { line.text->append(bytes); }

void put_export_line_end(ExportLine& line) { line.text->append("\r\n"); }

void put_export_field(ExportLine& line, std::string_view value, bool number) {
    std::string& out = *line.text;
    if (line.format == ExportFormat::kFff) {
        out.append(value);
        return;
    }
    if (!line.no_separator_next) out += ',';
    // The flag suppresses one comma only, so whoever starts a line must set it again.
    line.no_separator_next = false;
    std::string_view v = without_trailing(value);
    if (number) {
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        out.append(v);
        return;
    }
    // Text is quoted even when empty, while an empty number leaves nothing between its commas. The
    // value 5" pipe becomes "5"" pipe".
    out += '"';
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_text(std::string& out, const char* value, size_t precision, size_t width, bool left) {
    // `precision` limits how much is read, so a field that fills its width needs no terminator;
    // `width` is the least written. "AB" at 4 and 4 gives two blanks before it, or after it with
    // `left`.
    const size_t n = strnlen(value, precision);
    if (!left && n < width) out.append(width - n, ' ');
    out.append(value, n);
    if (left && n < width) out.append(width - n, ' ');
}

void append_code_description(std::string& out, int code_handle, char table, std::string_view code) {
    CodeRecord record;
    const int16_t st =
        check_file_error("read", code_handle, read_code(code_handle, table, without_trailing(code), record));
    if (st != 0) {
        // A failed read still fills the 20 columns, so later fixed-width fields keep their place.
        out.append(kCodeDescription, ' ');
        return;
    }
    append_text(out, record.description, kCodeDescription, kCodeDescription);
}

bool format_export_value(std::string& out, const unsigned char* value, const ExportValueForm& form) {
    out.clear();
    const auto* text = reinterpret_cast<const char*>(value);
    bool number = false;
    switch (form.type) {
    case kNumeric:
    case kDollar:
    case kPercent: {
        double v = 0;
        std::memcpy(&v, value, sizeof v);
        if (form.cap_numbers && (v > kLargestExported || v < -kLargestExported)) {
            out = kStars;
        } else {
            // 12.5 with two decimals becomes 12.50 behind 11 blanks. 16 is only a minimum: longer
            // numbers widen the column.
            char buf[400];
            std::snprintf(buf, sizeof buf, "%16.*f", form.decimals, v);
            out = buf;
        }
        number = true;
        break;
    }
    case kDate:
        // The last four characters go first: 19940315 is written as 03151994.
        append_text(out, text + 4, 4, 4);
        append_text(out, text, 4, 4);
        break;
    case kPhone:
        if (europhon()) append_text(out, text, 20, 20, true);
        else append_text(out, text, 10, 10);
        break;
    case kTime:
        append_text(out, text, 4, 4);
        break;
    default:
        append_text(out, text, form.length, form.length);
        break;
    }
    if (form.translate && static_cast<unsigned char>(form.code_letter) > ' ') {
        std::string described;
        append_code_description(described, form.code_handle, form.code_letter, out);
        // The description replaces the first 20 characters and the rest of a longer value follows
        // it: a 25-character field keeps its last 5. Shorter fields grow to 20.
        if (out.size() > kCodeDescription) described.append(out, kCodeDescription, std::string::npos);
        out = described;
        // A description is text, so even a numeric field must now be quoted.
        number = false;
    }
    return number;
}
