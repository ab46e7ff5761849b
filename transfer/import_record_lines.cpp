// Contact and company lines: values taken and prepared, the record looked
// for by the match fields, the mode's decision, the actions applied, new
// records' defaults, salutation, number and company link, and the
// contacts that follow a company's changed address. Every write is made
// under the record's named lock; a record another station holds refuses
// the line.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "lib/dates/display_formats.h"
#include "lib/dates/relative_dates.h"
#include "lib/dictionary/field_types.h"
#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/keyboard/keyboard_input.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/screen/screen_output.h"
#include "lib/settings/run_settings.h"
#include "platform/dos/environment.h"
#include "platform/keyboard/key_codes.h"
#include "platform/recman/recman.h"
#include "tasks/record_ids/record_counter.h"
#include "tasks/record_ids/record_id.h"
#include "tasks/run_progress.h"
#include "tasks/steps/step_walk.h"
#include "transfer/import_run.h"

namespace {

// Dictionary field numbers. The loops over values start at kNumberField, so slots 0 to 20 of a
// Values array stay empty.
constexpr int kNumberField = 21;
constexpr int kCompanyNameField = 22;
constexpr int kZipField = 28;
constexpr int kCompanyNumberField = 56;
// Longest search text, in characters, that choose_search passes to a key path.
constexpr size_t kSearchLimit = 41;
constexpr size_t kAddressSize = sizeof(AddressBlock);

using Values = std::optional<std::string>[kDictionarySlots];

// A field the dictionary does not know gives '?', which falls to the default branch of the type
// switches and is handled as plain text.
char type_letter(const ImportRun& run, int f) {
    const FieldEntry* e = run.dictionary->field(f);
    return e != nullptr ? field_type_letter(e->type) : '?';
}

// Exclusive upper bound of the field loops. The cap at kDictionarySlots keeps them inside the
// Values array however many fields the dictionary counts.
int last_field(const ImportRun& run) {
    return run.dictionary->field_count < kDictionarySlots ? run.dictionary->field_count : kDictionarySlots;
}

// Fixed-width and delimited imports keep their field settings in separate tables; run.fixed picks
// the one in force. The match flags looked for are 'P' and 'Y'.
char match_of(const ImportRun& run, int f) { return run.fixed ? run.fff.match[f] : run.acd.match[f]; }
char action_of(const ImportRun& run, int f) { return run.fixed ? run.fff.action[f] : run.acd.action[f]; }

// An empty string counts as blank too, since no character other than a blank is found in it.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The cast to unsigned char matters for accented letters: toupper is undefined for a negative char
// value.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The raw value of field f, or none.
std::optional<std::string> raw_value(const ImportRun& run, const std::vector<std::string>& values, int f) {
    // A fixed-width line arrives as one string in values[0]. A start of 0 marks a field that the
    // import does not take.
    if (run.fixed) {
        if (run.fff.start[f] == 0) return std::nullopt;
        return fixed_value(values.empty() ? std::string_view() : std::string_view(values[0]), run.fff.start[f],
                           run.fff.width[f]);
    }
    // Columns count from 1, so column 3 reads values[2]. A line too short to reach the column
    // gives no value rather than an empty one, and the field is then left out of matching and
    // writing.
    const unsigned column = run.acd.column[f];
    if (column == 0 || column > values.size()) return std::nullopt;
    return values[column - 1];
}

// Strips the punctuation from a phone number by its length alone; the separators themselves are
// not checked. The target is ten characters, with three blanks for a missing area code: "555-1234"
// gives "   5551234", "212-555-1234" and "(212) 555-1234" both give "2125551234". Other lengths
// pass unchanged, and so does length 13 on the update path.
std::string phone_value(const std::string& v, bool update_path) {
    // Positions here count from 1, so p(5, 3) takes the fifth to seventh characters.
    auto p = [&](size_t from, size_t n) { return v.substr(from - 1, n); };
    switch (v.size()) {
    case 7: return "   " + v;
    case 8: return "   " + p(1, 3) + p(5, 4);
    case 12: return p(1, 3) + p(5, 3) + p(9, 4);
    case 13: return update_path ? v : p(2, 3) + p(6, 3) + p(10, 4);
    case 14: return p(2, 3) + p(7, 3) + p(11, 4);
    default: return v;
    }
}

// The column setting is text: it is trimmed and read as a number. A blank setting, or a place the
// line does not reach, gives an empty extension.
std::string zip_extension(const ImportRun& run, const std::vector<std::string>& values) {
    const std::string col = std::string(trim_right(std::string_view(run.definition.zip_extension_column, 4)));
    const size_t first = col.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const int n = std::atoi(col.c_str() + first);
    // For a fixed-width line the number is an offset from 0, and the extension runs from there to
    // the end of the line: offset 6 in "12345 6789" gives "6789". For a delimited line it is a
    // column counted from 1.
    if (run.fixed) {
        const std::string& text = values.empty() ? std::string() : values[0];
        if (n < 0 || static_cast<size_t>(n) >= text.size()) return std::string();
        return std::string(trim_right(std::string_view(text).substr(static_cast<size_t>(n))));
    }
    if (n < 1 || static_cast<size_t>(n) > values.size()) return std::string();
    return std::string(trim_right(values[static_cast<size_t>(n) - 1]));
}

// An empty string passes as well. The caller trims trailing blanks first, because a blank would
// fail the test.
bool digits_only(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Brings a record number to its stored form: upper case, cut or padded to ten characters, then
// normalized in place. "ab12" enters the normalizer as "AB12" and six blanks. The result is built
// with an explicit length because later code copies kRecordIdSize bytes from it unchecked.
std::string record_number_value(std::string v) {
    v = upper(v);
    char id[kRecordIdSize + 1];
    std::snprintf(id, sizeof id, "%-10.10s", v.c_str());
    normalize_record_id(id, 0, 0);
    return std::string(id, kRecordIdSize);
}

// Takes and prepares the line's values (the update path's rules when
// `update_path`).
void take_values(const ImportRun& run, const std::vector<std::string>& line, bool update_path, Values& out) {
    // The variable's presence is what counts, not its content: when it is set, phone values are
    // left as they came.
    const bool europhon = dos::environment_value("EUROPHON") != nullptr;
    for (int f = kNumberField; f < last_field(run); ++f) {
        std::optional<std::string> v = raw_value(run, line, f);
        if (!v) continue;
        // The record number has its own preparation and skips the handling by type, so that it
        // compares equal to stored numbers.
        if (f == kNumberField) {
            out[f] = record_number_value(*v);
            continue;
        }
        const FieldEntry* e = run.dictionary->field(f);
        std::string s = *v;
        switch (type_letter(run, f)) {
        // Leading blanks go and the value is set to the right of the field: " 42" in a field of
        // length 5 becomes three blanks and "42". A longer value is not cut here but in put_field.
        case 'Z': {
            const size_t first = s.find_first_not_of(' ');
            s.erase(0, first == std::string::npos ? s.size() : first);
            // e cannot be null here, since type_letter gives 'Z' only for a field it found.
            const size_t w = e->length;
            if (s.size() < w) s = std::string(w - s.size(), ' ') + s;
            break;
        }
        // The two import paths read dates by different rules, and the update path's rules also
        // depend on whether the file is fixed-width.
        case 'D': s = update_path ? update_path_date(s, run.fixed) : normalize_import_date(s); break;
        case 'P':
            if (!europhon) s = phone_value(s, update_path);
            break;
        case 'T':
            // Drops the separator of a five-character time: "09:30" becomes "0930".
            if (s.size() == 5) s = s.substr(0, 2) + s.substr(3, 2);
            break;
        case 'A':
        case 'C':
        case 'L': s = upper(s); break;
        default: break;
        }
        // Contacts outside the update path can have the zip extension in a column of its own. It
        // is joined only to a zip made of digits: "12345" and "6789" give "12345-6789", while a
        // zip with letters or inner blanks is left as it is.
        if (f == kZipField && !run.company && !update_path &&
            !field_is_blank(run.definition.zip_extension_column, 4)) {
            const std::string ext = zip_extension(run, line);
            if (digits_only(std::string(trim_right(s)))) s = std::string(trim_right(s)) + "-" + ext;
        }
        out[f] = s;
    }
}

// The key path of field f; -1 when none.
int key_path_of(const ImportRun& run, int f) {
    // The record number is the file's path 0, so the search of the setup below starts at path 1.
    if (f == kNumberField) return 0;
    // The setup is packed: its fields are read by value, never bound to a reference.
    const int count = run.keys.key_count;
    // Both bounds are needed: key_count says how many paths are in use, kKeyPaths how many the
    // array can hold.
    for (int k = 1; k < count && k < kKeyPaths; ++k) {
        const int field = run.keys.key_fields[k];
        if (field == f) return k;
    }
    // With a company file in use, contacts have one more path, by company number, numbered just
    // after those of the setup. update_linked_contacts walks the same path.
    if (!run.company && f == kCompanyNumberField && run_settings().company_file_in_use == 'Y') return run.keys.key_count;
    return -1;
}

struct Search {
    int path = 0;
    std::string text = " ";
    // No match field has a value to look for: a blank search would meet
    // every record whose key begins with a blank, so nothing is found.
    bool nothing = true;
};

// Picks the single key path to walk. Fields flagged 'P' are tried before those flagged 'Y', and
// within a flag the lowest field number wins. A match field without a key path cannot lead the
// search, but agrees() still tests it on the records met.
Search choose_search(const ImportRun& run, const Values& values) {
    Search s;
    for (char flag : {'P', 'Y'}) {
        for (int f = kNumberField; f < last_field(run); ++f) {
            if (!values[f] || match_of(run, f) != flag) continue;
            const int path = key_path_of(run, f);
            if (path < 0) continue;
            s.path = path;
            std::string t = values[f]->substr(0, kSearchLimit);
            // Trailing blanks are cut because next_match compares just the length of this text:
            // "smith   " becomes "SMITH" and can then meet keys that go on after it.
            if (!blank(t)) t = upper(std::string(trim_right(t)));
            if (t.empty()) t = " ";
            s.text = t;
            // Judged on the whole value, before the cut to kSearchLimit. The first field that
            // qualifies settles the search, blank or not.
            s.nothing = blank(*values[f]);
            return s;
        }
    }
    return s;
}

// Tests the record now in run.record against the line's match fields, ignoring case. The
// comparison covers the shorter of value and field width, so "Smi" agrees with "Smithson" and an
// empty value agrees with anything. Fields without a value or without a place in the record do not
// count against it.
bool agrees(const ImportRun& run, const Values& values) {
    for (int f = kNumberField; f < last_field(run); ++f) {
        if (!values[f] || (match_of(run, f) != 'P' && match_of(run, f) != 'Y')) continue;
        const FieldRef& r = run.refs[f];
        if (r.value == nullptr) continue;
        const size_t n = std::min<size_t>(values[f]->size(), static_cast<size_t>(r.width));
        if (n > 0 && strncasecmp(reinterpret_cast<const char*>(r.value), values[f]->c_str(), n) != 0) return false;
    }
    return true;
}

// Reads forward from the current place to the next record that agrees;
// false at the end of the key range.
bool next_match(ImportRun& run, const Search& s, const Values& values) {
    for (;;) {
        // Fixed-width imports look at the keyboard before each read, so a long walk can be broken
        // off. The caller must check run.stopped, because false alone also means that nothing more
        // was found.
        if (run.fixed && import_stopped_by_key()) {
            run.stopped = true;
            return false;
        }
        // Reads straight into run.record, which the field references point into. After true the
        // match is there; after false the buffer may hold a record that did not match.
        const int16_t st = read_forward(run.data, 0, run.record, kRecordBufferSize);
        // Running out of records is an ordinary end of the walk; other statuses are reported as
        // file errors.
        if (st != 0) {
            if (st != recman::kEndOfFile && st != recman::kKeyNotFound) check_file_error("read_forward", run.data, st);
            return false;
        }
        char key[kKeyBufferSize + 1] = {};
        check_file_error("read key", run.data, read_key(run.data, key, sizeof key));
        // Keys come in order, so the first one that does not begin with the search text ends the
        // range. This also stops a walk whose start found no exact key.
        if (strncasecmp(key, s.text.c_str(), s.text.size()) != 0) return false;
        if (agrees(run, values)) return true;
    }
}

// A key that was not found still counts as a start, because the search text is often just the
// beginning of a key; next_match then judges the records. End of file means there is nothing to
// read.
bool start_search(ImportRun& run, const Search& s) {
    const int16_t st = start_read(run.data, static_cast<int16_t>(s.path), s.text.c_str());
    if (st != 0 && st != recman::kEndOfFile && st != recman::kKeyNotFound) check_file_error("start", run.data, st);
    return st == 0 || st == recman::kKeyNotFound;
}

// Reads a number whose sign may stand at either end: "12.50-" and "-12.50" both give -12.5. The
// sign is blanked and the blanks squeezed out before conversion, since strtod would stop at a
// blank between digits. Input is cut at 63 characters, and text without digits gives 0.
double read_real(const std::string& value, bool* negative) {
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", value.c_str());
    keep_number_chars(text);
    *negative = false;
    if (char* p = std::strchr(text, '+')) *p = ' ';
    if (char* p = std::strchr(text, '-')) {
        *p = ' ';
        *negative = true;
    }
    std::string squeezed;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != ' ') squeezed += *p;
    const double v = std::strtod(squeezed.c_str(), nullptr);
    return *negative ? -v : v;
}

// Record fields have a set width and no terminator: a short value is padded with blanks, a long
// one is cut.
void put_field(unsigned char* at, size_t width, const std::string& v) {
    std::memset(at, ' ', width);
    std::memcpy(at, v.data(), std::min(width, v.size()));
}

// Writes the prepared values into run.record through the field references. It changes the buffer
// alone; write_under_lock stores it.
void apply_values(ImportRun& run, const Values& values) {
    for (int f = kNumberField; f < last_field(run); ++f) {
        if (!values[f]) continue;
        const char action = action_of(run, f);
        // 'Y' replaces the field, 'R' leaves it when the new value is blank, '+' and '-' do
        // arithmetic on number types and act as 'Y' on the others. Another action, such as 'N' for
        // a drawn record number, leaves the field alone.
        if (action != 'Y' && action != 'R' && action != '+' && action != '-') continue;
        const FieldRef& r = run.refs[f];
        if (r.value == nullptr || r.width <= 0) continue;
        const std::string& v = *values[f];
        const size_t width = static_cast<size_t>(r.width);
        const bool is_blank = blank(v);
        switch (type_letter(run, f)) {
        case 'N':
        case '$':
        case '%': {
            if (action == 'R') break;
            bool negative = false;
            const double value = read_real(v, &negative);
            double stored = 0;
            // The real is copied out and back with memcpy because a byte pointer into a record
            // gives no promise of alignment for a double. With 100 stored and 25 on the line, 'Y'
            // gives 25, '+' gives 125 and '-' gives 75.
            std::memcpy(&stored, r.value, sizeof stored);
            stored = action == 'Y' ? value : action == '+' ? stored + value : stored - value;
            std::memcpy(r.value, &stored, sizeof stored);
            break;
        }
        case 'Z':
        case 'D':
        case 'T':
            if (action == 'R' && is_blank) break;
            put_field(r.value, width, v);
            // A date fills eight bytes in the record whatever width the reference carries, so
            // put_field alone could cut it.
            if (type_letter(run, f) == 'D' && v.size() >= 8) std::memcpy(r.value, v.data(), 8);
            break;
        default: {
            // For delimited input just the part that fits decides: in a field of width 3, three
            // blanks followed by "X" count as blank, and 'R' keeps the old content.
            const bool copied_blank = run.fixed ? is_blank : blank(v.substr(0, width));
            if (action == 'R' && copied_blank) break;
            put_field(r.value, width, v);
        }
        }
    }
}

// The salutation from the names: formal by the database's option or for
// a first name that is only initials.
void build_salutation(ContactRecord& c, bool formal_option) {
    char* out = c.salutation;
    // One test covers first name, middle initial and last name together. It relies on the three
    // standing next to each other in ContactRecord, in that order.
    if (field_is_blank(c.first_name, sizeof c.first_name + sizeof c.middle_initial + sizeof c.last_name)) {
        put_text(out, sizeof c.salutation, "Sir/Madam");
        return;
    }
    const std::string first(field_text(c.first_name));
    // "J", "J." and "J. R." count as initials. So does an empty first name, which sends a contact
    // with just a last name to the formal form.
    const bool initials = first.size() <= 1 || (first.size() == 2 && first[1] == '.') ||
                          (first.size() == 5 && first[1] == '.' && first[2] == ' ' && first[4] == '.');
    // The formal form is prefix and last name, such as "Mr. Smith"; without a prefix it is the
    // last name alone.
    if (formal_option || initials) {
        std::string s;
        if (!field_is_blank(c.prefix)) s = std::string(field_text(c.prefix)) + " ";
        s += std::string(c.last_name, sizeof c.last_name);
        put_text(out, sizeof c.salutation, s);
    } else {
        put_text(out, sizeof c.salutation, std::string_view(c.first_name, sizeof c.first_name));
    }
}

// A number type's default is its 8-byte real, any other the text.
void fill_user_defaults(ImportRun& run, unsigned char* at, unsigned char* end) {
    // The user fields lie one after another in the order of the defaults table, so `at` must move
    // by exactly the stored width of each. An entry with a blank name takes no room. One wrong
    // width would shift the fields after it.
    for (const UserFieldDefault& d : run.defaults.field_defaults) {
        if (field_is_blank(d.field_name)) continue;
        const char t = d.type_letter;
        const size_t width = (t == 'N' || t == '$' || t == '%' || t == 'D') ? 8
                             : (t == 'I' || t == 'P')                    ? 20
                             : t == 'T'                                   ? 4
                                                                          : d.width;
        // Stops before a field that would run past the record buffer.
        if (at + width > end) break;
        if (t == 'N' || t == '$' || t == '%') {
            std::memcpy(at, d.value, 8);
        } else {
            const size_t n = std::min<size_t>(width, sizeof d.value);
            // A blank default leaves the bytes already in place.
            if (!field_is_blank(d.value, n)) std::memcpy(at, d.value, n);
            if (t == 'D') {
                // The default may be a date to be worked out, so it is resolved in a terminated
                // copy; the record has no room for the ninth byte.
                char date[9] = {};
                std::memcpy(date, at, 8);
                resolve_default_date(date);
                std::memcpy(at, date, 8);
            }
        }
        at += width;
    }
}

// The first 12 bytes, two of length and ten of record number, are set by the caller and kept. The
// blanking has to come before the defaults or it would wipe them.
void fill_new_defaults(ImportRun& run) {
    unsigned char* r = run.record;
    if (run.company) {
        auto* c = reinterpret_cast<CompanyRecord*>(r);
        std::memset(r + 12, ' ', 392);
        std::memcpy(c->address_block.state, run.defaults.default_state, 2);
        std::memcpy(c->country, run.defaults.default_country, 2);
        fill_user_defaults(run, c->dictionary_fields, r + kRecordBufferSize);
        return;
    }
    auto* c = reinterpret_cast<ContactRecord*>(r);
    std::memset(r + 12, ' ', 392);
    std::memcpy(c->prefix, run.defaults.default_prefix, sizeof c->prefix);
    std::memcpy(c->address_block.state, run.defaults.default_state, 2);
    std::memcpy(c->country, run.defaults.default_country, 2);
    fill_user_defaults(run, c->dictionary_fields, r + kRecordBufferSize);
}

// The key is "06" and the database name padded or cut to ten characters, twelve in all, which fits
// the buffer.
std::string counter_key() {
    char key[16];
    std::snprintf(key, sizeof key, "06%-10.10s", run_settings().database_name);
    return key;
}

// A new number into the record, or the one this line drew before; false
// when the counter's lock stayed taken.
bool take_new_number(ImportRun& run, int data, char* number) {
    // Numbers are remembered by the line's offset and by file, 'D' for the imported file and 'C'
    // for the other. A line tried again after a held lock thus gets its first number back instead
    // of using up another.
    const std::pair<int64_t, char> at(run.line_offset, data == run.data ? 'D' : 'C');
    if (const auto it = run.drawn.find(at); it != run.drawn.end()) {
        std::memcpy(number, it->second.data(), kRecordIdSize);
        return true;
    }
    // The fourth argument tells whether the file holds companies. The file that is not being
    // imported holds the opposite kind, hence the negation.
    if (draw_record_number(run.volume, data, counter_key().c_str(), data != run.data ? !run.company : run.company, "",
                           number) != 0)
        return false;
    run.drawn[at] = std::string(number, kRecordIdSize);
    return true;
}

// The added contact's company: found by name (and zip), or made from the
// contact's address. Stored with the contact's first write.
void link_company(ImportRun& run) {
    auto* c = reinterpret_cast<ContactRecord*>(run.record);
    // Without a second file open, or without a company name, the contact stays unlinked.
    if (run.companies == 0 || field_is_blank(c->address_block.company_name)) return;
    std::unique_ptr<CompanyRecord> company(new (std::nothrow) CompanyRecord());
    if (!company) return;
    // The name keeps its padding to full field width, so the comparison below is of whole names:
    // "ACME" does not meet "ACME TOOLS".
    const std::string name = upper(std::string(c->address_block.company_name, sizeof c->address_block.company_name));
    bool found = false;
    int16_t st = start_read(run.companies, 1, name.c_str());
    if (st == 0 || st == recman::kKeyNotFound) {
        while (read_forward(run.companies, 0, company.get(), sizeof *company) == 0) {
            if (strncasecmp(company->address_block.company_name, name.c_str(), name.size()) != 0) break;
            // When the zip has to match too, five characters decide, so "12345" and "12345-6789"
            // agree. Companies of the same name are read on until one fits.
            if (run.definition.match_company_zip != 'Y' ||
                strncasecmp(company->address_block.zip, c->address_block.zip, 5) == 0) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        std::memset(company.get(), 0, sizeof *company);
        if (!take_new_number(run, run.companies, company->company_number)) return;
        const FileControlBlock* b = file_block(run.companies);
        company->length = b != nullptr && b->max_record_length != 0 ? b->max_record_length : kCompanyFixedLength;
        // Both record types hold this block at the same offset, just after length and number, so
        // it can be copied in one piece.
        std::memcpy(reinterpret_cast<unsigned char*>(company.get()) + 12, run.record + 12, 177);
        std::memcpy(company->owner, c->owner, sizeof company->owner);
        std::memcpy(company->contact_copy, c->company_copy, 6);
        std::memcpy(company->fax, c->fax, 21);
        std::memcpy(company->imported_date, run.today, 8);
        const std::string key(company->company_number, kRecordIdSize);
        check_file_error("write", run.companies, write_record(run.companies, key.c_str(), company.get()));
    }
    std::memcpy(c->company_number, company->company_number, kRecordIdSize);
    // 'Y' makes the contact follow later changes of the company's address, see
    // update_linked_contacts. A contact whose address differs from the company found gets 'N' and
    // keeps its own.
    c->use_company_address =
        strncasecmp(reinterpret_cast<const char*>(&c->address_block),
                    reinterpret_cast<const char*>(&company->address_block), kAddressSize) == 0
            ? 'Y'
            : 'N';
}

// Points into run.record and has no terminator. Copy the number before the next read replaces the
// buffer.
const char* number_of(const ImportRun& run) { return reinterpret_cast<const char*>(run.record) + kRecordNumberOffset; }

// Under the record's lock: the record read again (when it exists), the
// values applied, the record written. false when another station holds it.
// Mode 1 over a stored record replaces it: *decision becomes updated.
bool write_under_lock(ImportRun& run, const Values& values, bool added, LineDecision* decision, int matches_done) {
    char key[kRecordIdSize + 1] = {};
    // The key is copied first because the buffer it comes from is overwritten below; lock, read,
    // write and unlock must all use the same number.
    std::memcpy(key, number_of(run), kRecordIdSize);
    int passed = 0;
    if (take_record_lock(run.data, key, &passed) != 0) {
        ++run.held;
        return false;
    }
    std::unique_ptr<unsigned char[]> before(new unsigned char[kRecordBufferSize]());
    const bool exists = read_record(run.data, key, before.get(), kRecordBufferSize) == 0;
    // An update starts from the record as read under the lock, so that changes another station
    // made since the search are not lost. An added record keeps the defaults already in
    // run.record.
    if (exists && !added) std::memcpy(run.record, before.get(), kRecordBufferSize);
    if (exists && added && run.definition.mode == '1') *decision = LineDecision::kUpdated;
    // A digest of 0 stands for no stored record.
    const uint64_t digest = exists ? record_digest(before.get(), kRecordBufferSize) : 0;
    // A resumed line whose write was made already: only what follows it.
    const bool done = run.resuming_line && std::memcmp(run.forced_number, key, kRecordIdSize) == 0 &&
                      digest != run.resumed_digest;
    if (done) {
        // The stored record takes the place of the half-prepared one, so the steps that follow
        // work on what was really written.
        std::memcpy(run.record, before.get(), kRecordBufferSize);
        std::memcpy(run.stored, before.get(), kRecordBufferSize);
        check_file_error("unlock", run.data, unlock_name(run.data, key));
        return true;
    }
    // The note goes out before the write, with the digest of the old content. A resumed run
    // compares that digest with the stored record: a different one shows that the write had
    // happened.
    if (run.note != nullptr) run.note(run.note_context, key, digest, *decision, matches_done);
    unsigned char* r = run.record;
    const size_t remote_at = run.company ? offsetof(CompanyRecord, remote_changed) : offsetof(ContactRecord, remote_changed);
    // The flag is saved here and put back after the values, since neither the imported fields nor
    // the company link may change it.
    const char remote = static_cast<char>(r[remote_at]);
    // The order matters: salutation and company link are made from the names and the address that
    // the values have just filled in.
    apply_values(run, values);
    if (!run.company && run.definition.make_salutation == 'Y')
        build_salutation(*reinterpret_cast<ContactRecord*>(r), run.defaults.salutation_style == 'F');
    if (added && !run.company) link_company(run);
    r[remote_at] = static_cast<unsigned char>(remote);
    std::memcpy(r + (run.company ? offsetof(CompanyRecord, imported_date) : offsetof(ContactRecord, imported_date)),
                run.today, 8);
    // An imported record number may have been put into the record by apply_values; the stored
    // number has to be the one that is locked.
    std::memcpy(r + 2, key, kRecordIdSize);   // the key the lock holds
    const int16_t st = write_record(run.data, key, r, kRecordBufferSize);
    // The lock is released before the result is judged, so a failed write does not leave the
    // record locked.
    check_file_error("unlock", run.data, unlock_name(run.data, key));
    if (!record_change_made(st, run.company ? "write company" : "write contact", run.data, &passed)) {
        ++run.held;
        return false;
    }
    // Kept for store_written_record, which skips its write when nothing has changed since.
    std::memcpy(run.stored, r, kRecordBufferSize);
    return true;
}

void show_line(const ImportRun& run, const Values& values) {
    char line[64];
    const std::string name = values[kCompanyNameField] ? *values[kCompanyNameField] : std::string();
    std::snprintf(line, sizeof line, "%-30.30s %-10.10s", name.c_str(), std::string(number_of(run), kRecordIdSize).c_str());
    write_text_at(12, 10, run_settings().data_colour, line, 0);
    if (run.company) return;
    write_text_at(14, 10, run_settings().prompt_colour, "Records Processed: ", 0);
    std::snprintf(line, sizeof line, "%6ld", static_cast<long>(run.counters.read));
    write_text_at(14, 29, run_settings().data_colour, line, 0);
}

// Companies: the contacts that use the company's address take its new one.
void update_linked_contacts(ImportRun& run, const char* company_number) {
    // In a company import this handle is the contact file; the walk below runs on its company
    // number path.
    if (run.companies == 0) return;
    const auto* company = reinterpret_cast<const CompanyRecord*>(run.record);
    AddressBlock address = company->address_block;
    char country[2];
    std::memcpy(country, company->country, 2);
    std::unique_ptr<ContactRecord> c(new (std::nothrow) ContactRecord());
    if (!c) return;
    char key[kRecordIdSize + 1] = {};
    std::memcpy(key, company_number, kRecordIdSize);
    const int16_t st = start_read(run.companies, run.contact_keys.key_count, key);
    if (st != 0 && st != recman::kKeyNotFound) return;
    while (read_forward(run.companies, 0, c.get(), sizeof *c) == 0) {
        // Contacts of one company stand together on this path, so the first other number ends the
        // walk.
        if (std::memcmp(c->company_number, company_number, kRecordIdSize) != 0) break;
        if (c->use_company_address != 'Y') continue;
        // Contacts that already have the new address are passed over without taking a lock or
        // writing.
        if (std::memcmp(&c->address_block, &address, kAddressSize) == 0 && std::memcmp(c->country, country, 2) == 0)
            continue;
        char number[kRecordIdSize + 1] = {};
        std::memcpy(number, c->record_number, kRecordIdSize);
        int passed = 0;
        if (take_record_lock(run.companies, number, &passed) != 0) {
            ++run.held;
            continue;
        }
        // Read again under the lock, so the write changes address and country on the contact's
        // current content.
        if (read_record(run.companies, number, c.get(), sizeof *c) == 0) {
            c->address_block = address;
            std::memcpy(c->country, country, 2);
            record_change_made(write_record(run.companies, number, c.get()), "write", run.companies, &passed);
        }
        check_file_error("unlock", run.companies, unlock_name(run.companies, number));
        run.held += passed;
        // The walk goes on after this contact on the company key.
        start_read(run.companies, run.contact_keys.key_count, key);
        // Reads past the contacts already dealt with, up to and including this one; the outer loop
        // then goes on with the next.
        ContactRecord skip{};
        while (read_forward(run.companies, 0, &skip, sizeof skip) == 0)
            if (std::memcmp(skip.record_number, number, kRecordIdSize) == 0) break;
    }
}

}  // namespace

bool import_stopped_by_key() {
    if (!key_available()) return false;
    // Takes the pressed key away first, so that it does not answer the question itself. Esc in the
    // box confirms the stop, anything else goes on.
    get_key();
    if (show_message_box(kMsgImportKeyQuestion) != keys::kEsc) return false;
    run_settings().esc_flag = 1;
    return true;
}

// Mode '1' adds without searching, '2' adds and refuses a line whose record exists, '3' updates
// and refuses a line without a record, '4' updates or adds. A found record is in run.record when
// the decision is made.
RecordLine import_record_line(ImportRun& run, const std::vector<std::string>& line) {
    Values values;
    take_values(run, line, false, values);
    const char mode = run.definition.mode;
    bool found = false;
    // A resumed line that added its record: the search would meet the
    // record it added.
    const bool added_before = run.resuming_line && run.resumed_decision == LineDecision::kAdded;
    if (mode != '1' && !added_before) {
        const Search s = choose_search(run, values);
        found = !s.nothing && start_search(run, s) && next_match(run, s, values);
        if (run.stopped) return RecordLine::kStopped;
    }
    // Counted after the search, so a line stopped by the key is not counted as read.
    ++run.counters.read;
    bool added = false;
    LineDecision decision = LineDecision::kUpdated;
    if (mode == '1' || ((mode == '2' || mode == '4') && !found)) {
        added = true;
        decision = LineDecision::kAdded;
    } else if (mode == '2' || (mode == '3' && !found)) {
        ++run.counters.refused;
        return RecordLine::kRefused;
    } else if (mode != '3' && mode != '4') {
        ++run.counters.refused;
        return RecordLine::kRefused;
    }
    // Address and country as they were before the update, compared after the write to see whether
    // linked contacts have to follow.
    char saved_address[kAddressSize + 2];
    if (found && run.company) {
        const auto* c = reinterpret_cast<const CompanyRecord*>(run.record);
        std::memcpy(saved_address, &c->address_block, kAddressSize);
        std::memcpy(saved_address + kAddressSize, c->country, 2);
    }
    if (added) {
        std::memset(run.record, 0, kRecordBufferSize);
        // The record begins with its length in two bytes, and the number follows at offset 2.
        const uint16_t length = run.data_max_length;
        std::memcpy(run.record, &length, sizeof length);
        // A resumed line uses the number noted before the interruption; a fresh one would add the
        // record a second time.
        if (run.resuming_line && !field_is_blank(run.forced_number, kRecordIdSize)) {
            std::memcpy(run.record + 2, run.forced_number, kRecordIdSize);
        } else if (action_of(run, kNumberField) == 'N') {
            if (!take_new_number(run, run.data, reinterpret_cast<char*>(run.record) + kRecordNumberOffset)) {
                ++run.held;
                ++run.counters.refused;
                return RecordLine::kHeld;
            }
        } else if (values[kNumberField]) {
            std::memcpy(run.record + 2, values[kNumberField]->data(), kRecordIdSize);
        } else {
            std::memset(run.record + 2, ' ', kRecordIdSize);
        }
        fill_new_defaults(run);
        if (field_is_blank(reinterpret_cast<const char*>(run.record) + kRecordNumberOffset, kRecordIdSize)) {
            // No number: nothing could find the record again.
            ++run.counters.refused;
            return RecordLine::kRefused;
        }
    }
    if (!write_under_lock(run, values, added, &decision, 0)) {
        ++run.counters.refused;
        return RecordLine::kHeld;
    }
    // Taken from the decision and not from `added`, because write_under_lock turns an add over an
    // existing record into an update.
    if (decision == LineDecision::kAdded) ++run.counters.added;
    else ++run.counters.updated;
    show_line(run, values);
    if (found && run.company) {
        const auto* c = reinterpret_cast<const CompanyRecord*>(run.record);
        if (std::memcmp(saved_address, &c->address_block, kAddressSize) != 0 ||
            std::memcmp(saved_address + kAddressSize, c->country, 2) != 0) {
            const std::string number(c->company_number, kRecordIdSize);
            std::unique_ptr<unsigned char[]> keep(new unsigned char[kRecordBufferSize]);
            std::memcpy(keep.get(), run.record, kRecordBufferSize);
            update_linked_contacts(run, number.c_str());
            std::memcpy(run.record, keep.get(), kRecordBufferSize);
        }
    }
    return RecordLine::kWritten;
}

// Updates every record that agrees with the line, where import_record_line handles one. It adds
// nothing, so a line without a match is refused.
RecordLine import_record_line_update_all(ImportRun& run, const std::vector<std::string>& line) {
    ++run.counters.read;
    Values values;
    take_values(run, line, true, values);
    const Search s = choose_search(run, values);
    int matches = 0;
    bool any = false;
    bool held = false;
    if (!s.nothing && start_search(run, s)) {
        while (next_match(run, s, values)) {
            any = true;
            // Skipped matches are counted as well, so the index noted with a write tells a resumed
            // run how many matches to pass over.
            const int index = matches++;
            // A resumed line: the matches done before the one in flight.
            if (run.resuming_line && index < run.resumed_matches_done) continue;
            char key[kRecordIdSize + 1] = {};
            // Kept aside because the repositioning below reads other records into run.record.
            std::memcpy(key, number_of(run), kRecordIdSize);
            LineDecision updated = LineDecision::kUpdated;
            if (write_under_lock(run, values, false, &updated, index)) ++run.counters.updated;
            else held = true;
            show_line(run, values);
            // The resume data belongs to the one match that was in flight; the matches after it
            // are handled as new.
            run.resuming_line = false;
            // The walk goes on after this record on its key path.
            if (!start_search(run, s)) break;
            bool passed = false;
            // The read by number in write_under_lock lost the place on the key path, so the walk
            // starts again and passes records until it meets this one.
            while (!passed && next_match(run, s, values))
                passed = std::memcmp(number_of(run), key, kRecordIdSize) == 0;
            if (!passed) break;
        }
    }
    run.resuming_line = false;
    if (run.stopped) return RecordLine::kStopped;
    // One held record is enough to refuse the line, even when other matches were updated. It
    // counts as one refusal however many were held.
    if (!any || held) {
        ++run.counters.refused;
        return held ? RecordLine::kHeld : RecordLine::kRefused;
    }
    return RecordLine::kNotWritten;
}

bool store_written_record(ImportRun& run) {
    char key[kRecordIdSize + 1] = {};
    std::memcpy(key, number_of(run), kRecordIdSize);
    const size_t at = run.company ? offsetof(CompanyRecord, imported_date) : offsetof(ContactRecord, imported_date);
    // The date is set before the comparison because run.stored already carries it; otherwise the
    // date alone could make the two differ.
    std::memcpy(run.record + at, run.today, 8);
    // Nothing came since the line's own write (no activity): the stored
    // bytes are these already.
    if (std::memcmp(run.record, run.stored, kRecordBufferSize) == 0) return true;
    int passed = 0;
    if (take_record_lock(run.data, key, &passed) != 0) {
        ++run.held;
        return false;
    }
    // Writes run.record whole, without reading the stored record again under the lock.
    const bool made = record_change_made(write_record(run.data, key, run.record, kRecordBufferSize), "write", run.data, &passed);
    check_file_error("unlock", run.data, unlock_name(run.data, key));
    if (made) std::memcpy(run.stored, run.record, kRecordBufferSize);
    else ++run.held;
    return made;
}

// Copies the number into a terminated key and reads that record into run.record; false when the
// read fails. run.stored is not changed.
bool load_import_record(ImportRun& run, const char* number) {
    char key[kRecordIdSize + 1] = {};
    std::memcpy(key, number, kRecordIdSize);
    return read_record(run.data, key, run.record, kRecordBufferSize) == 0;
}
