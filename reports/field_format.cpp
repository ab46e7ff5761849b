// Field texts of the band interpreter. Values are read through the field
// table within their widths and never written; the record's country comes
// from its own place in the record layout.
#include "reports/field_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/files/file_table.h"
#include "lib/records/record_io.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/run_settings.h"
#include "reports/band_code.h"
#include "reports/report_run.h"

namespace {

// Field numbers as the band code carries them in an op's field byte. Code that tests one must also
// look at the report kind or the op, because the record the number refers to depends on them.
constexpr int kFieldNotes = 17;
constexpr int kFieldCompanyName = 22;
constexpr int kFieldStreet = 23;
constexpr int kFieldDialType = 31;
constexpr int kFieldNextLetter = 45;
constexpr int kCompanyFieldFax = 40;
constexpr int kWideCompanyName = 60;
// Every description slice below ends within this: the furthest is offset 9 with 30 characters, up
// to byte 39. The buffer is therefore big enough even if the file's own record length is smaller.
constexpr size_t kCodeRead = 64;        // the bytes of a code record a description reads

// The text into out, cut at its size; its length.
size_t put(char out[kFieldTextSize], const char* text, size_t n) {
    // One byte is kept for the terminator, so at most 255 characters are stored. memmove allows a
    // text that already lies in out.
    n = std::min(n, kFieldTextSize - 1);
    std::memmove(out, text, n);
    out[n] = '\0';
    return n;
}

size_t put(char out[kFieldTextSize], const char* text) { return put(out, text, std::strlen(text)); }

// The length of what snprintf wrote into a field text.
size_t printed(int written) { return static_cast<size_t>(std::clamp<int>(written, 0, kFieldTextSize - 1)); }

void trim_blanks(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Up to n characters of a value, stopping at a zero byte.
std::string text_of(const unsigned char* value, size_t n) {
    const char* v = reinterpret_cast<const char*>(value);
    return std::string(v, strnlen(v, n));
}

// Up to width characters of a value, stopping at a zero byte, padded
// with blanks to width; its length.
size_t padded(const unsigned char* value, int width, char out[kFieldTextSize]) {
    // A negative width counts as 0. "AB" followed by a zero byte, at width 5, becomes "AB" and
    // three blanks, and the length is 5, not 2; callers trim the blanks themselves.
    const size_t w = std::min(static_cast<size_t>(std::max(width, 0)), kFieldTextSize - 1);
    const size_t n = strnlen(reinterpret_cast<const char*>(value), w);
    std::memcpy(out, value, n);
    std::memset(out + n, ' ', w - n);
    out[w] = '\0';
    return w;
}

RecordFields& record_of(ReportRun& run, const unsigned char* op) {
    // Company ops are the record's own ops with the shift added (24 is the company form of 4), so
    // the op number alone chooses the record.
    return op[0] > kCompanyOpShift ? run.company : run.own;
}

// The national phone display serves blank, US and CN records (the
// listing's fields all, unless its variant goes by the country).
bool national_phone(const ReportRun& run, const RecordFields& rf) {
    // The listing returns here only when its variant asks for it; any other listing goes on to the
    // country test. Without a record there is no country to read, so the national display is used.
    if ((run.kind == ReportKind::kListing && run.variant.listing_phone_display) || rf.record == nullptr) return true;
    const char* country = reinterpret_cast<const char*>(rf.record + rf.country_offset);
    return field_is_blank(country, 2) || std::memcmp(country, "US", 2) == 0 || std::memcmp(country, "CN", 2) == 0;
}

// Field 22 printed 60 wide: the name and, when the character after it is
// '+', the 30 characters after that. Read from a copy within the record.
std::string wide_company_name(const RecordFields& rf, const unsigned char* value) {
    // 62 zeroed bytes, of which at most 61 are filled: the name at 0 to 29, the mark at 30, the
    // second part at 31 to 60. The last byte stays zero and ends the second part.
    unsigned char copy[kWideCompanyName + 2] = {};
    size_t room = sizeof copy - 1;
    // A value near the end of the record buffer has fewer than 61 bytes after it; the copy is cut
    // there and the rest stays zero.
    if (rf.record != nullptr && value >= rf.record && value < rf.record + kRecordBufferSize)
        room = std::min(room, static_cast<size_t>(rf.record + kRecordBufferSize - value));
    std::memcpy(copy, value, room);
    char part[40];
    std::snprintf(part, sizeof part, "%30.30s", reinterpret_cast<const char*>(copy));
    std::string s = part;
    trim_blanks(s);
    // The parts join with no blank between them, since the first is already trimmed: "ACME" padded
    // to 30, then '+', then "TOOLS" gives "ACMETOOLS".
    if (copy[30] == '+') {
        std::snprintf(part, sizeof part, "%30.30s", reinterpret_cast<const char*>(copy + 31));
        std::string more = part;
        trim_blanks(more);
        s += more;
    }
    return s;
}

// The field's text by its type into out (blanks at the end kept); its length.
size_t by_type(ReportRun& run, const RecordFields& rf, const FieldEntry& e, const unsigned char* op,
               const unsigned char* value, char out[kFieldTextSize]) {
    const int field = op[kOperandField];
    switch (e.type) {
    case kInteger:
        // Two widths are in play: the reference's width is the stored size handed to
        // integer_value, and the dictionary's length is the number of columns printed.
        return printed(std::snprintf(out, kFieldTextSize, "%*ld", e.length, integer_value(value, rf.refs[field].width)));
    case kTinyInteger:
        return printed(std::snprintf(out, kFieldTextSize, "%*u", e.length, static_cast<unsigned>(*value)));
    case kNumeric:
    case kDollar:
    case kPercent: {
        double d = 0;
        // Copied rather than read through a cast pointer, because a value inside a packed record
        // need not be aligned for a double.
        std::memcpy(&d, value, sizeof d);
        return put(out, format_number(e.length, e.decimals, d));
    }
    case kDate: {
        char date[9] = {};
        std::memcpy(date, value, 8);
        // The op's flag byte is the style letter the layout gave after the field number; 0 when it
        // gave none.
        format_report_date(date, static_cast<char>(op[kOperandFlag]), run.kind == ReportKind::kListing, out,
                           run.variant);
        return std::strlen(out);
    }
    case kPhone: {
        char phone[21] = {};
        std::memcpy(phone, value, 20);
        if (national_phone(run, rf)) return put(out, format_phone(phone));
        std::snprintf(out, kFieldTextSize, "%20.20s", phone);
        return std::strlen(out);
    }
    case kTime:
        // The stored time has no separator: "0930" prints as "09:30".
        std::snprintf(out, kFieldTextSize, "%2.2s:%2.2s", reinterpret_cast<const char*>(value),
                      reinterpret_cast<const char*>(value) + 2);
        return std::strlen(out);
    default: {
        // The narrower of the layout's width and the dictionary's length wins, so a layout cannot
        // read past the field.
        size_t n = padded(value, std::min<int>(op[kOperandWidth], e.length), out);
        if (field == kFieldStreet && n > 0 && out[0] == '+') {
            // Moving n bytes from out + 1 takes the terminator along: "+Suite 4" has n = 8 and
            // becomes "Suite 4" with n = 7.
            std::memmove(out, out + 1, n);
            --n;
        }
        return n;
    }
    }
}

// A description from one of the code files: the record under `key`, the
// text `width` wide at `offset`, left or right aligned.
bool read_description(ReportRun& run, int handle, const KeyText& key, size_t offset, int width, bool left,
                      char out[kFieldTextSize]) {
    // No open code file is treated like a missing record, so the caller's "NOT found" text stands.
    if (handle == 0) return false;
    std::vector<unsigned char>& buffer = run.files.buffer;
    const FileControlBlock* block = file_block(handle);
    const size_t size = std::max<size_t>(block ? block->max_record_length : 0, kCodeRead);
    // The buffer belongs to the run and is shared by all descriptions. It only grows, and each
    // read overwrites the last, so the text must be copied out before the next call.
    if (buffer.size() < size) buffer.resize(size);
    // Clears what an earlier record left, so that a shorter one is not followed by its remains in
    // the slice read below.
    std::memset(buffer.data(), 0, kCodeRead);
    if (read_record(handle, key.c_str(), buffer.data(), static_cast<uint16_t>(std::min<size_t>(size, 65535))) != 0)
        return false;
    // Trailing blanks off first, so that a right-aligned one lines up.
    const std::string text(field_text(reinterpret_cast<const char*>(buffer.data() + offset), static_cast<size_t>(width)));
    std::snprintf(out, kFieldTextSize, left ? "%-*.*s" : "%*.*s", width, width, text.c_str());
    return true;
}

}  // namespace

void format_report_date(const char* date, char style, bool listing, char out[kFieldTextSize],
                        const ReportVariant& variant) {
    out[0] = '\0';
    if (field_is_blank(date, variant.dates_blank_by_six ? 6 : 8)) return;
    int year = 0, month = 0, day = 0;
    char digits[9] = {};
    std::memcpy(digits, date, 8);
    // "20240315" reads as 2024, 3 and 15. The day is checked against 31 only, not against the
    // length of its month.
    const bool readable = std::sscanf(digits, "%4d%2d%2d", &year, &month, &day) == 3 && month >= 1 && month <= 12 &&
                          day >= 1 && day <= 31;
    // In the listing, G and a missing style letter also become F, so neither the day/month form
    // nor the two-digit year is reached from there.
    if (listing && (style < 'A' || style > 'E')) style = 'F';
    // Must come after the listing's rule. An unreadable date keeps only F or the default form, so
    // the cases that call month_name see a month from 1 to 12.
    if (!readable && style != 'F') style = 0;
    const char* weekday = readable ? weekday_name(day_of_week(year, month, day)) : "";
    switch (style) {
    case 'A': std::snprintf(out, kFieldTextSize, "%s %d, %4d", month_name(month), day, year); return;
    case 'B':
        std::snprintf(out, kFieldTextSize, variant.weekday_comma ? "%s, %s %d, %4d" : "%s %s %d, %4d", weekday,
                      month_name(month), day, year);
        return;
    case 'C': std::snprintf(out, kFieldTextSize, "%s", weekday); return;
    case 'D': std::snprintf(out, kFieldTextSize, "%s %4d", month_name(month), year); return;
    case 'E': std::snprintf(out, kFieldTextSize, "%4d", year); return;
    case 'F': std::snprintf(out, kFieldTextSize, "%s", format_date(digits)); return;
    case 'G': std::snprintf(out, kFieldTextSize, "%02d/%02d", month, day); return;
    default: {
        // The display form with a two-digit year.
        const char* shown = format_date(digits);
        // Takes characters 1 to 6 and 9 to 10 of the display form, so a form such as 03/15/2024
        // becomes 03/15/24.
        std::snprintf(out, kFieldTextSize, "%.6s%.2s", shown, shown + 8);
        return;
    }
    }
}

// Tries the special cases in order: a single note line, an account-rep column, the wide company
// name, and last the plain text by type. All but the rep column, which returns at once, then pass
// through the trimming and the upper-case flag.
void format_report_field(ReportRun& run, const unsigned char* op, char out[kFieldTextSize]) {
    out[0] = '\0';
    RecordFields& rf = record_of(run, op);
    const int field = op[kOperandField];
    const int flag = op[kOperandFlag];
    const FieldEntry* e = rf.dictionary.field(field);
    if (e == nullptr) return;
    const unsigned char* value = rf.refs[field].value;
    const bool own_notes = field == kFieldNotes && &rf == &run.own && run.kind == ReportKind::kContact;
    size_t n = 0;
    if (own_notes && flag >= 1 && flag <= kNoteLineItems) {
        const std::string_view line = note_line(run.activity, flag - 1);
        n = put(out, line.data(), std::min(line.size(), kNoteLineWidth));
    } else if (flag != 0 && flag != 'U' && field != kFieldNotes && e->type != kDate && e->flag_19 < 2) {
        char rep[4] = {};
        // At most three characters of the code, fewer when the field is narrower; the fourth byte
        // stays zero as its end.
        std::memcpy(rep, value, std::min<int>(3, std::max<int>(rf.refs[field].width, 0)));
        rep_column(run, flag, rep, out);
        return;
    } else if (field == kFieldCompanyName && op[kOperandWidth] == kWideCompanyName) {
        const std::string text = wide_company_name(rf, value);
        n = put(out, text.data(), text.size());
    } else {
        n = by_type(run, rf, *e, op, value, out);
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    out[n] = '\0';
    if (flag == 'U')
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
}

void code_description(ReportRun& run, const unsigned char* op, char out[kFieldTextSize]) {
    out[0] = '\0';
    RecordFields& rf = record_of(run, op);
    const int field = op[kOperandField];
    // Capped at 128 so that the code and " NOT found" together fit the 256 bytes of out.
    const int width = std::clamp<int>(rf.refs[field].width, 0, kFieldTextSize / 2);
    const unsigned char* value = rf.refs[field].value;
    const std::string code = text_of(value, static_cast<size_t>(width));
    if (field_is_blank(code.data(), code.size())) return;
    // Written before the lookup and replaced only on success, so every failure below, whether no
    // file or no record, leaves this text.
    std::snprintf(out, kFieldTextSize, "%s NOT found", code.c_str());
    const char letter = static_cast<char>(op[kOperandTable]);
    const std::string_view trimmed = field_text(code.data(), code.size());
    char description[kFieldTextSize];
    bool found = false;
    const bool company_item = op[0] > kCompanyOpShift;
    // The order of the tests matters. In a company report these two numbers have their
    // descriptions in the codes file, so they are taken out before the general company case. For a
    // company item in another report the numbers mean other fields, and the second case catches it
    // before the contact fields are tested.
    if (run.kind == ReportKind::kCompany && (field == kFieldDialType || field == kCompanyFieldFax)) {
        found = read_description(run, code_file_codes(run.files), KeyText().add(&letter, 1).add(trimmed), 13, 22,
                                 false, description);
    } else if (run.kind == ReportKind::kCompany || company_item) {
        // This one call serves both cases: the description is right aligned in a company report
        // and left aligned for a company item in another report.
        found = read_description(run, code_file_p3(run.files), code_key(letter, trimmed), 12, 20,
                                 run.kind != ReportKind::kCompany, description);
    } else if (field == kFieldDialType) {
        found = read_description(run, code_file_codes(run.files), KeyText().add(&letter, 1).add(trimmed), 13, 22,
                                 false, description);
    } else if (field == kFieldNextLetter) {
        // Uses the code with its trailing blanks, unlike the other lookups, which trim it first.
        found = read_description(run, code_file_p5(run.files), KeyText().add(&letter, 1).add(code), 9, 30, false,
                                 description);
    } else {
        found = read_description(run, code_file_p3(run.files), code_key(letter, trimmed), 12, 20, true, description);
    }
    if (found) std::snprintf(out, kFieldTextSize, "%s", description);
}

void rep_column(ReportRun& run, int column, const char* rep, char out[kFieldTextSize]) {
    out[0] = '\0';
    const int handle = code_file_p3(run.files);
    RepRecord r{};
    // The column is checked before the record is read, and both before the table below is indexed;
    // any failure leaves out empty.
    if (handle == 0 || column < 1 || column > 7 || read_code(handle, '2', std::string_view(rep, strnlen(rep, 3)), r) != 0)
        return;
    // Column 3 has no entry because the phone is formatted first; the branch below returns before
    // the null pointer could be used.
    const char* const columns[] = {r.name, r.title, nullptr, r.company, r.address_1, r.address_2, r.address_3};
    if (column == 3) {
        char phone[21] = {};
        std::memcpy(phone, r.phone, sizeof r.phone);
        std::snprintf(out, kFieldTextSize, "%s", format_phone(phone));
        return;
    }
    std::snprintf(out, kFieldTextSize, "%.30s", columns[column - 1]);
}
