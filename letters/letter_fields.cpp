// Resolving letter references in the order the formatter relies on: END,
// the explicit toggle and justification words, the numbered words, the
// bare pair words, then a field reference by its syntax; and the field
// table, code descriptions and rep columns those references read.
#include "letters/letter_fields.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dates/calendar.h"
#include "lib/dates/display_formats.h"
#include "lib/settings/national_style.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/merge/address_block.h"
#include "lib/merge/merge_fields.h"
#include "letters/letter_messages.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/dos/path_building.h"
#include "lib/settings/run_settings.h"

namespace {

constexpr int kFieldContinued = 22;     // a company name that field 23 may continue
constexpr int kFieldContinuation = 23;
// The 30 bytes read from field 23 include its '+', so at most 29 characters are added to the
// company name.
constexpr size_t kContinuationWidth = 30;
constexpr size_t kSequenceLetters = 19;
constexpr int kRepColumns = 7;

// In the letter syntax `letters` stays empty and only `c` is set. In the other syntaxes `c`
// repeats the first of `letters`, so a test on `c` works for both.
struct Reference {
    long number = -1;                // -1: no number could be read
    char c = ' ';                    // the character after it (the first letter)
    char letters[kSequenceLetters + 1] = {};
};

// "%d%c" (letter syntax) or "%d%19s" (sequence syntax) over the buffer.
Reference read_reference(const char* text, ReferenceSyntax syntax) {
    Reference r;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Text that does not start with a number keeps -1, which the range test in
    // resolve_letter_reference turns into "Unknown field [-1]".
    if (end == text) return r;
    // A long may be wider than an int, so the number is held to the int range before the caller
    // narrows it.
    r.number = n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n;
    if (syntax == ReferenceSyntax::kLetter) {
        r.c = *end ? *end : ' ';
        return r;
    }
    while (*end == ' ') ++end;
    size_t k = 0;
    // A blank ends the sequence: "30 UD? X" gives the letters "UD?" and c 'U'. The array is zeroed
    // and one longer than the limit, so it stays terminated.
    while (k < kSequenceLetters && end[k] && end[k] != ' ') {
        r.letters[k] = end[k];
        ++k;
    }
    r.c = k ? r.letters[0] : ' ';
    return r;
}

// With "12UD" the letter syntax sees only the 'U', while the sequence syntaxes find the 'D' as
// well.
bool has_letter(const Reference& r, ReferenceSyntax syntax, char letter) {
    if (syntax == ReferenceSyntax::kLetter) return r.c == letter;
    return std::strchr(r.letters, letter) != nullptr;
}

// Longer text is cut at 80 characters, and the buffer is always left terminated.
void set_text(char* buffer, const std::string& text) { std::snprintf(buffer, kReferenceSize, "%s", text.c_str()); }

bool begins_with(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

// Stores a word for the caller's marker; a full code list drops it.
int store_word(char* buffer, ControlWordState& state, int word) {
    if (state.count >= kMaxLineControlWords) {
        buffer[0] = '\0';
        return 1;
    }
    // The count is not raised here. The formatter reads it to build the marker byte and raises it
    // only once the marker is in the line.
    state.codes[state.count] = static_cast<int16_t>(word);
    return 0;
}

// Steps 2 to 5: the control words. -1 when the buffer is none of them.
int resolve_control_word(char* buffer, ControlWordState& state) {
    // The explicit words must be tried before the two-character loop at the end, which would flip
    // the pair instead of setting it. An odd word number is stored as on, an even one as off.
    for (int w = kWordUnderlineOn; w <= kWordSuperscriptOff; ++w) {
        if (!begins_with(buffer, kControlWordTable[w])) continue;
        state.toggles[toggle_pair(w)] = static_cast<int16_t>(w % 2);
        return store_word(buffer, state, w);
    }
    // Justification sends nothing to the printer: it only changes the state, so the reference
    // becomes empty text and takes no marker.
    if (begins_with(buffer, kControlWordTable[kWordJustifyOn]) ||
        begins_with(buffer, kControlWordTable[kWordJustifyOff])) {
        state.justify = begins_with(buffer, kControlWordTable[kWordJustifyOn]) ? 1 : 0;
        buffer[0] = '\0';
        return 1;
    }
    for (int w = 0; w < kControlWords; ++w) {
        if (toggle_pair(w) >= 0 || w >= kWordJustifyOn) continue;
        // Both tests are needed: a prefix test alone would accept an empty table word for any
        // buffer.
        if (std::strncmp(buffer, kControlWordTable[w], 2) == 0 && begins_with(buffer, kControlWordTable[w]))
            return store_word(buffer, state, w);
    }
    for (int w = 0; w < kControlWords; ++w) {
        if (buffer[0] == '\0' || std::strncmp(buffer, kControlWordTable[w], 2) != 0) continue;
        // Two matching characters are enough here, and the first table word that shares them
        // decides. A pair word flips the stored state, then sends the word for the new state: a
        // pair that was off becomes on and sends its on word, the off word being the next number.
        if (const int pair = toggle_pair(w); pair >= 0) {
            state.toggles[pair] = static_cast<int16_t>(!state.toggles[pair]);
            const int on = kWordUnderlineOn + 2 * pair;
            return store_word(buffer, state, state.toggles[pair] ? on : on + 1);
        }
        if (w >= kWordJustifyOn) {
            state.justify = !state.justify;
            buffer[0] = '\0';
            return 1;
        }
        // The text begins like a control word but is not a complete one. The message shows the
        // buffer, so it must come before the buffer is cleared.
        letter_message(kMsgUnknownControlWord, buffer);
        buffer[0] = '\0';
        return 1;
    }
    // The caller goes on to read the buffer as a field reference.
    return -1;
}

// Control characters go as well as blanks. The unsigned cast keeps characters above 127, which
// would be negative where char is signed.
std::string trimmed(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

std::string without_leading_blanks(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    // A text of blanks only is handled apart because substr throws when given npos.
    return first == std::string::npos ? std::string() : s.substr(first);
}

// The value sits at whatever offset its record gives it, so it is copied out rather than read
// through a double pointer, which would need alignment.
double read_real(const unsigned char* value) {
    double v = 0;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// A file of the data directory through the file layer (its open handle
// when the caller holds it). 0 when it does not open.
int open_data_file(const char* name, bool* opened_here) {
    int handle = 0;
    const int16_t st = open_file(&handle, join_path(run_settings().data_dir, name), kModeReadOnly);
    *opened_here = st == 0;
    // A file that was already open is used through its existing handle, but *opened_here stays
    // false, so the caller must not close it.
    return st == 0 || st == kAlreadyOpen ? handle : 0;
}

}  // namespace

// Step 10: the value by the field's dictionary type.
std::string format_letter_value(const FieldEntry& entry, int n, const unsigned char* v, char style) {
    switch (entry.type) {
    case kInteger: {
        // These two fields are bound to 32-bit counters, not to record bytes, so they are read at
        // four bytes where other integers take two.
        if (n == kFieldPageNumber || n == kFieldRecordCount) {
            int32_t count = 0;
            std::memcpy(&count, v, sizeof count);
            return std::to_string(count);
        }
        int16_t value = 0;
        std::memcpy(&value, v, sizeof value);
        return std::to_string(value);
    }
    case kTinyInteger:
        // One binary byte: its number, as the editors and the merge fields show it.
        return std::to_string(static_cast<unsigned>(*v));
    case kNumeric:
        return without_leading_blanks(format_number(entry.length, entry.decimals, read_real(v)));
    case kDollar:
        // The padding is removed before the sign is added, so a formatted "   12.50" becomes
        // "$12.50".
        return "$" + without_leading_blanks(format_number(entry.length, 2, read_real(v)));
    case kPercent:
        return without_leading_blanks(format_number(entry.length, 2, read_real(v))) + "%";
    case kDate:
        return format_date_in_style(reinterpret_cast<const char*>(v), style);
    case kPhone: {
        // Twenty bytes are copied into 21 zeroed ones, which supplies the terminator the stored
        // number may lack.
        char phone[21] = {};
        std::memcpy(phone, v, 20);
        return format_phone(phone);
    }
    case kTime: {
        char out[8];
        // Four stored characters "0930" come out as "09:30".
        std::snprintf(out, sizeof out, "%2.2s:%2.2s", reinterpret_cast<const char*>(v),
                      reinterpret_cast<const char*>(v) + 2);
        return out;
    }
    default:
        // Stored text may fill its field with no terminator, so the field length bounds the scan.
        return std::string(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), entry.length));
    }
}

// Step 12: a company name continued by a street line that begins with '+'.
std::string apply_field_continuation(int n, std::string text, const FieldRef* table) {
    // With field 22 "FIRST" and field 23 "+SECOND", field 22 prints as "FIRST SECOND" and field 23
    // by itself as "SECOND".
    const unsigned char* next = table[kFieldContinuation].value;
    if (n == kFieldContinued && next && next[0] == '+') {
        std::string rest(reinterpret_cast<const char*>(next), strnlen(reinterpret_cast<const char*>(next), kContinuationWidth));
        rest[0] = ' ';
        text = trimmed(text + " " + rest.substr(1));
    } else if (n == kFieldContinuation && !text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
    return text;
}

void build_letter_field_table(FieldRef* table, FieldDictionary& dictionary, unsigned char* contact,
                              char* address_block) {
    // The stored fields are bound first; the slots below are then set over the dictionary's own
    // entries for the page, count and address fields.
    bind_stored_fields(table, dictionary, contact);
    FieldEntry& page = dictionary.entries[kFieldPageNumber];
    page = FieldEntry{};
    page.type = kInteger;
    page.length = 5;
    table[kFieldPageNumber].width = 4;
    FieldEntry& count = dictionary.entries[kFieldRecordCount];
    count = FieldEntry{};
    count.type = kInteger;
    count.length = 5;
    // The lines lie end to end in one block, the third starting two line widths in. The table
    // keeps pointers into it, so the block must outlive the table, and rebuilding it for the next
    // contact needs no new binding.
    for (int k = 0; k < kAddressBlockLines; ++k) {
        const int n = kFirstAddressLineField + k;
        FieldEntry& e = dictionary.entries[n];
        e = FieldEntry{};
        e.type = kAlpha;
        e.length = kAddressLineWidth;
        table[n] = {reinterpret_cast<unsigned char*>(address_block) + k * kAddressLineWidth,
                    static_cast<int16_t>(kAddressLineWidth)};
    }
    // Without a value these fields print as empty text.
    for (int n = kFirstActivityField; n < kFirstStoredField; ++n) table[n] = FieldRef{nullptr, 0};
}

void set_today_field(FieldRef* table, FieldDictionary& dictionary, char* text) {
    const CalendarDate t = today();
    if (eurodate_set()) std::snprintf(text, kTodayTextSize, "%d %s, %d", t.day, month_name(t.month), t.year);
    else std::snprintf(text, kTodayTextSize, "%s %d, %d", month_name(t.month), t.day, t.year);
    FieldEntry& e = dictionary.entries[kFieldToday];
    e = FieldEntry{};
    e.type = kAlpha;
    // The longest English date, "September 30, 2024", is exactly 18 characters in either order,
    // and the formatter reads no further than this length.
    e.length = 18;
    table[kFieldToday] = {reinterpret_cast<unsigned char*>(text), static_cast<int16_t>(std::strlen(text))};
}

void bind_counter_field(FieldRef* table, int field, int32_t* counter) {
    // Only the address is kept, so a raised counter shows in the next reference. The counter must
    // outlive the binding; the page loop binds a local one and sets the field back to null when it
    // ends.
    table[field].value = reinterpret_cast<unsigned char*>(counter);
}

int resolve_letter_reference(char buffer[kReferenceSize], ControlWordState& state, const FieldDictionary& dictionary,
                             const FieldRef* table, bool* suppress, ReferenceSyntax syntax) {
    buffer[kReferenceSize - 1] = '\0';
    // Capitals are forced before any comparison, so control words and style letters may be typed
    // in either case.
    for (char* p = buffer; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // "END" stays in the buffer, where the formatter looks for it to finish the page.
    if (std::strcmp(buffer, "END") == 0) return 1;
    if (const int word = resolve_control_word(buffer, state); word >= 0) return word;

    const Reference r = read_reference(buffer, syntax);
    const int last = dictionary.field_count - 1;
    // The slot limit is tested as well as the field count, since the number indexes both the
    // dictionary entries and the table.
    if (r.number < 1 || r.number > last || r.number >= kDictionarySlots) {
        set_text(buffer, "Unknown field [" + std::to_string(r.number) + "]");
        return 1;
    }
    const int n = static_cast<int>(r.number);
    const FieldEntry& entry = dictionary.entries[n];
    // The buffer still holds the whole reference, such as "30.2", because the lookup reads the
    // column number from it.
    if (r.c == '.') {
        if (table[n].value) lookup_rep_subfield(buffer, table[n].value);
        else buffer[0] = '\0';
        return 1;
    }
    // On a date field 'D' is not a request for a description; it falls through and reaches the
    // date formatter as a style when it is the first letter.
    if (has_letter(r, syntax, 'D') && entry.type != kDate) {
        if (n > 10 && n < dictionary.field_count) {
            char description[kReferenceSize];
            describe_coded_field(table, description, n, dictionary);
            set_text(buffer, trimmed(description));
        } else {
            const char* gap = syntax == ReferenceSyntax::kDesk ? " " : "";
            set_text(buffer, "Not a coded field" + std::string(gap) + "[" + std::to_string(n) + "]");
        }
        return 1;
    }
    std::string text;
    if (table[n].value) text = trimmed(format_letter_value(entry, n, table[n].value, r.c));
    // This follows the trimming, so the continuation joins the name itself and not its padding.
    text = apply_field_continuation(n, text, table);
    // In the letter syntax the single character is a style, so 'U' does not raise the text to
    // capitals there.
    if (syntax != ReferenceSyntax::kLetter && has_letter(r, syntax, 'U'))
        for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The flag is only ever set here; the formatter clears it when it starts the next line, so one
    // empty '?' field holds back the whole line it stands on.
    if (text.empty() && has_letter(r, syntax, '?')) *suppress = true;
    set_text(buffer, text);
    return 1;
}

void describe_coded_field(const FieldRef* table, char out[kReferenceSize], int n, const FieldDictionary& dictionary) {
    // Clearing first makes every early way out return "", and also terminates the description
    // copied in below.
    std::memset(out, 0, kReferenceSize);
    if (n < 1 || n >= kDictionarySlots || table[n].value == nullptr) return;
    bool own_ddb = false, own_codes = false;
    const int ddb = open_data_file(kContactDictionaryFile, &own_ddb);
    const int codes = open_data_file("P3.DAT", &own_codes);
    if (ddb && codes) {
        const FieldEntry& entry = dictionary.entries[n];
        char name[16] = {};
        // The definition key is 'F' followed by the name in capitals, padded with blanks to 15
        // characters.
        std::snprintf(name, sizeof name, "%-15.15s", entry.name);
        for (char* p = name; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        FieldDefinition definition{};
        const int16_t st = check_file_error("read ddb", ddb,
                                            read_stored(ddb, KeyText("F").add(name, 15), &definition, sizeof definition, true));
        if (st == 0 && definition.coded != 'F') {
            letter_message(kMsgNotCodedField, n, trimmed(name).c_str());
        } else if (st == 0) {
            // A negative width would turn into a huge size_t in the key.
            const int width = table[n].width < 0 ? 0 : table[n].width;
            // The code key is the field's one-character prefix followed by its stored value:
            // prefix 'K' and value "AB" look up "KAB".
            KeyText key = KeyText().add(definition.code_prefix, 1).add(reinterpret_cast<const char*>(table[n].value),
                                                                        static_cast<size_t>(width));
            CodeRecord code{};
            if (check_file_error("read", codes, read_stored(codes, key, &code, sizeof code, true)) == 0)
                std::memcpy(out, code.description, sizeof code.description);
        }
    }
    // Each file is closed only if this call opened it, including when the other one did not open.
    if (own_codes) close_file(codes);
    if (own_ddb) close_file(ddb);
}

void lookup_rep_subfield(char text[kReferenceSize], const unsigned char* rep_code) {
    int column = 0;
    // The column must be read before the text is cleared, as both share one buffer. The skipped
    // field number is not counted by sscanf, so "30.2" returns 1 with column 2, and "30." leaves
    // the result empty.
    const bool read = std::sscanf(text, "%*d.%d", &column) == 1;
    text[0] = '\0';
    if (!read || column < 1 || column > kRepColumns) return;
    bool own = false;
    const int codes = open_data_file("P3.DAT", &own);
    if (!codes) return;
    RepRecord rep{};
    const std::string_view initials(reinterpret_cast<const char*>(rep_code), strnlen(reinterpret_cast<const char*>(rep_code), 3));
    if (check_file_error("read", codes, read_code(codes, static_cast<char>(CodeTable::AccountReps), initials, rep)) == 0) {
        // The order of this list is the column numbering used in letters, so moving an entry
        // changes what existing references print.
        const char* const columns[kRepColumns] = {rep.name,    rep.title,     rep.phone,    rep.company,
                                                  rep.address_1, rep.address_2, rep.address_3};
        char value[32] = {};
        // Column 3, the phone, has its own size and is formatted as a phone number; the others are
        // copied at the size of the name.
        std::memcpy(value, columns[column - 1], column == 3 ? sizeof rep.phone : sizeof rep.name);
        set_text(text, trimmed(column == 3 ? format_phone(value) : value));
    }
    if (own) close_file(codes);
}
