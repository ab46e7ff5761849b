// Formats merge-field references by field type and fills address-template
// lines; the state and country names come from P3.DAT of the data
// directory, kept open once it has been opened.
#include "lib/merge/merge_fields.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/dos/path_building.h"
#include "lib/records/record_io.h"
#include "lib/screen/text_helpers.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"

namespace {

// Digits handed to format_number: the largest magnitude it shows.
constexpr int kMergeNumberDigits = 10;

// number stays 0 when the text has no leading digits, and date_style stays 0 when no style letter
// follows.
struct Reference {
    int number = 0;
    bool description = false;
    char date_style = 0;
};

// The number from the start of the (upper-cased) text and its letters.
Reference read_reference(const char* text) {
    Reference r;
    const char* p = text;
    while (std::isdigit(static_cast<unsigned char>(*p)) && r.number < 10000) r.number = r.number * 10 + (*p++ - '0');
    // The first style letter wins and other characters are skipped: "38AB" gives number 38 and
    // style A. D is taken by the description flag, so it never becomes a date style here.
    for (; *p; ++p) {
        if (*p == 'D') r.description = true;
        else if (!r.date_style && std::strchr("ABCEF", *p)) r.date_style = *p;
    }
    return r;
}

void trim_blanks_right(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
}

void trim_blanks_left(std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    // A string of nothing but blanks has no first character to keep and is emptied.
    s.erase(0, first == std::string::npos ? s.size() : first);
}

// Copies the bytes out because a value inside a record need not be aligned for a double.
double read_double(const unsigned char* value) {
    double v = 0;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The caller must have checked that ref.value is not null. Numbers lose their leading blanks here,
// before the "$" is put in front, so that the sign stands against the first digit.
std::string format_by_type(const FieldEntry& entry, const FieldRef& ref, char date_style) {
    const unsigned char* v = ref.value;
    char out[64];
    switch (entry.type) {
    case kInteger: {
        int16_t n = 0;
        std::memcpy(&n, v, sizeof n);
        return std::to_string(n);
    }
    case kNumeric: {
        std::string s = format_number(kMergeNumberDigits, entry.decimals, read_double(v));
        trim_blanks_left(s);
        return s;
    }
    case kDollar: {
        std::string s = format_number(kMergeNumberDigits, 2, read_double(v));
        trim_blanks_left(s);
        return "$" + s;
    }
    case kPercent: {
        std::string s = format_number(kMergeNumberDigits, 2, read_double(v));
        trim_blanks_left(s);
        return s + "%";
    }
    case kDate:
        return format_date_in_style(reinterpret_cast<const char*>(v), date_style);
    case kPhone: {
        // The stored 20 characters carry no sure terminator; the 21st byte supplies it.
        char phone[21] = {};
        std::memcpy(phone, v, 20);
        return format_phone(phone);
    }
    case kTime:
        // Takes two characters for each part, so a stored "0930" prints as "09:30".
        std::snprintf(out, sizeof out, "%2.2s:%2.2s", reinterpret_cast<const char*>(v),
                      reinterpret_cast<const char*>(v) + 2);
        return out;
    case kTinyInteger:
        return std::to_string(static_cast<unsigned>(*v));
    default: {
        // System fields have no length in the dictionary: their table width serves.
        int length = entry.length ? entry.length : ref.width;
        if (length > kMergeTextWidth) length = kMergeTextWidth;
        if (length < 0) length = 0;
        std::string s(reinterpret_cast<const char*>(v), static_cast<size_t>(length));
        // format_merge_field copies the result as a C string, so a zero byte left inside would cut
        // off the text after it.
        for (char& c : s)
            if (c == '\0') c = ' ';
        return s;
    }
    }
}

// P3.DAT of the data directory; the file layer hands back the slot of an
// open one, so the first open serves the whole run.
int open_code_file() {
    int h = 0;
    const int16_t status = open_file(&h, join_path(run_settings().data_dir, "P3.DAT"), kModeReadOnly);
    // 0 stands for "not open", which lookup_state_or_country tests before it reads.
    return status == 0 || status == kAlreadyOpen ? h : 0;
}

bool reads_as_field_34(const char* reference) { return read_reference(reference).number == 34; }

// Step 3 of a line: stray punctuation that empty fields leave behind.
void remove_stray_punctuation(std::string& line) {
    // The first character is blanked rather than erased, so the rest of the line keeps its
    // columns.
    if (!line.empty() && (line[0] == '.' || line[0] == ',')) line[0] = ' ';
    // Erasing the mark with the blank after it leaves the one before: "Boston , MA" becomes
    // "Boston MA". i stays where it is after an erase, so a second mark that moves into its place
    // is tested too. A mark in the last column is not touched.
    for (size_t i = 1; i + 1 < line.size();) {
        if ((line[i] == '.' || line[i] == ',') && line[i - 1] == ' ' && line[i + 1] == ' ') line.erase(i, 2);
        else ++i;
    }
}

// Step 4: a name line with its middle initial: leading blanks go, and
// after the first word each run of blanks becomes one.
void close_name_gaps(std::string& line) {
    if (line.find_first_not_of(' ') == std::string::npos) return;
    trim_blanks_left(line);
    size_t i = line.find(' ');
    // Only the second blank of a pair is erased and i waits, so a run of any length shrinks to
    // one: with field 34 empty, "JOHN  SMITH" becomes "JOHN SMITH".
    while (i != std::string::npos && i + 1 < line.size()) {
        if (line[i] == ' ' && line[i + 1] == ' ') line.erase(i + 1, 1);
        else ++i;
    }
}

}  // namespace

std::string format_date_in_style(const char* value, char style) {
    char date[kDateSize + 1] = {};
    // The stored date has no terminator of its own; the zeroed extra byte gives sscanf and the
    // formats below an end.
    std::memcpy(date, value, kDateSize);
    if (field_is_blank(date, kDateSize)) return "";
    int year = 0, month = 0, day = 0;
    const bool readable = std::sscanf(date, "%4d%2d%2d", &year, &month, &day) == 3 &&
                          date_is_valid(year, month, day);
    char out[64];
    // A date that is not a real calendar day is sent to the default case whatever its style, so
    // month_name and day_of_week get only valid values.
    switch (readable ? style : 0) {
    case 'A':
        std::snprintf(out, sizeof out, "%s %d, %4d", month_name(month), day, year);
        return out;
    case 'B':
        std::snprintf(out, sizeof out, "%s %s %d, %4d", weekday_name(day_of_week(year, month, day)),
                      month_name(month), day, year);
        return out;
    case 'C':
        return weekday_name(day_of_week(year, month, day));
    case 'D':
        std::snprintf(out, sizeof out, "%s %4d", month_name(month), year);
        return out;
    case 'E':
        std::snprintf(out, sizeof out, "%4d", year);
        return out;
    case 'F':
        return format_date(date);
    case 'G':
        std::snprintf(out, sizeof out, "%02d/%02d", month, day);
        return out;
    // The default form is cut from the stored characters, not from the parsed numbers, so it works
    // for an unreadable date as well. "19910105" gives "01/05/91", or "05/01/91" with eurodate
    // set; "19911345" gives "13/45/91".
    default:
        break;
    }
    // The display form without the century.
    if (eurodate_set()) std::snprintf(out, sizeof out, "%2.2s/%2.2s/%2.2s", date + 6, date + 4, date + 2);
    else std::snprintf(out, sizeof out, "%2.2s/%2.2s/%2.2s", date + 4, date + 6, date + 2);
    return out;
}

void lookup_state_or_country(char out[kStateOrCountrySize], int field_number, const FieldRef* table) {
    // Each early return below leaves this empty string as the answer, and the zeros also terminate
    // a name copied in at the end.
    std::memset(out, 0, kStateOrCountrySize);
    const bool state = field_number == kFieldState;
    const FieldRef& ref = table[state ? kFieldState : kFieldCountry];
    if (!ref.value || ref.width <= 0) return;
    const int handle = open_code_file();
    if (!handle) return;
    CodeRecord record{};
    const std::string_view code(reinterpret_cast<const char*>(ref.value), static_cast<size_t>(ref.width));
    if (read_code(handle, state ? '3' : '6', code, record) != 0) return;
    const std::string_view name = field_text(record.description, sizeof record.description);
    std::memcpy(out, name.data(), name.size());
}

void format_merge_field(char text[kMergeTextSize], const FieldDictionary& dictionary, const FieldRef* table) {
    // Upper case first, because read_reference knows its letters only in that form: "38a" works
    // like "38A".
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    const Reference r = read_reference(text);
    std::string shown;
    // A description request goes by the number alone: "27D" gives the state's name, while D after
    // another number gives the country's. Without D, the dictionary must know the number before it
    // is used as an index into table, and an unknown field or one without a value prints as
    // nothing.
    if (r.description) {
        char name[kStateOrCountrySize];
        lookup_state_or_country(name, r.number, table);
        shown = name;
    } else if (const FieldEntry* entry = dictionary.field(r.number); entry && table[r.number].value) {
        shown = format_by_type(*entry, table[r.number], r.date_style);
    }
    // Text fields come at their full stored width; without this their padding would push the rest
    // of an address line to the right.
    trim_blanks_right(shown);
    std::snprintf(text, kMergeTextSize, "%s", shown.c_str());
}

void fill_template_line(char out[kAddressLineWidth], const char* template_line, const FieldRef* table,
                        const FieldDictionary& dictionary) {
    // Returns before writing anything, so the caller must have set out beforehand;
    // build_address_block relies on its zeroed block here.
    if (field_is_blank(template_line, kTemplateLineWidth)) return;
    std::string line;
    bool name_line = false;
    for (size_t i = 0; i < kTemplateLineWidth; ++i) {
        // A "[" with no "]" after it in the line is not a reference and is copied as plain text.
        const char* close = template_line[i] == '['
            ? static_cast<const char*>(std::memchr(template_line + i + 1, ']', kTemplateLineWidth - i - 1))
            : nullptr;
        if (!close) {
            line += template_line[i];
            continue;
        }
        char reference[kMergeTextSize] = {};
        // At most 23 characters fit between the brackets of a 25-character line, so the buffer
        // keeps its terminating zero.
        std::memcpy(reference, template_line + i + 1, static_cast<size_t>(close - template_line) - i - 1);
        // Must come before format_merge_field, which overwrites the reference with the value.
        name_line = name_line || reads_as_field_34(reference);
        format_merge_field(reference, dictionary, table);
        line += reference;
        // Leaves i on the "]"; the loop's own step then moves past it.
        i = static_cast<size_t>(close - template_line);
    }
    // Cut before the clean-up, so blanks and marks removed below do not bring text from beyond
    // column 37 back into the line.
    if (line.size() > kAddressLineWidth) line.resize(kAddressLineWidth);
    // Punctuation goes before the gaps are closed, since a mark between two blanks would hide them
    // from close_name_gaps. The "+" test comes last because trimming a name line can bring a new
    // character to the front.
    remove_stray_punctuation(line);
    if (name_line) close_name_gaps(line);
    if (!line.empty() && line[0] == '+') line[0] = ' ';
    line.resize(kAddressLineWidth, ' ');
    // Control characters and bytes from 128 up print as blanks. All 37 columns are written and no
    // terminator follows, since the next line of the block starts right after.
    for (size_t i = 0; i < kAddressLineWidth; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        out[i] = c < ' ' || c >= 128 ? ' ' : line[i];
    }
}
