// The contact's salutation.
#include "desk/screens/salutation.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

#include "lib/records/record_text.h"

namespace {

// Rebuilds a contact's salutation when it is blank or when the part of the name it is made from
// has changed. build_salutation compares the contact with old_name, picks "Sir/Madam", the formal
// form or the first name, and stores the result. old_name must have the contact's own layout from
// the prefix to the end of the last name, since both are compared byte by byte at the same
// offsets.
constexpr size_t kNamesSize = 36;   // first name, middle initial, last name
constexpr size_t kLastNameChars = 20;
// Where the parts lie in the 46 bytes of an old name.
constexpr size_t kOldFirstName = offsetof(ContactRecord, first_name) - offsetof(ContactRecord, prefix);
constexpr size_t kOldLastName = offsetof(ContactRecord, last_name) - offsetof(ContactRecord, prefix);
static_assert(offsetof(ContactRecord, last_name) + sizeof(ContactRecord::last_name) -
                  offsetof(ContactRecord, prefix) == kOldNameSize);

std::string trimmed(const char* field, size_t width) { return std::string(field_text(field, width)); }

// A first name that stands for initials: empty, one letter, one letter and
// a point, or "A. B." (two initials).
bool initials_only(const std::string& first) {
    // isalpha needs the cast: a negative char would be outside its range.
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (first.size() <= 1) return true;
    if (first.size() == 2) return first[1] == '.';
    return first.size() == 5 && letter(first[0]) && first[1] == '.' && first[2] == ' ' && letter(first[3]) &&
           first[4] == '.';
}

// Without a prefix there is no leading space: "Ms." and "Smith" give "Ms. Smith", a blank prefix
// gives "Smith".
std::string formal_salutation(const ContactRecord& c) {
    std::string s = trimmed(c.prefix, sizeof c.prefix);
    if (!s.empty()) s += ' ';
    return s + std::string(c.last_name, kLastNameChars).substr(0, kLastNameChars);
}

}  // namespace

int build_salutation(ContactRecord& c, bool formal, const char* old_name) {
    const char* name = c.prefix;   // the 46 bytes from the prefix on
    if (!field_is_blank(c.salutation) && strncasecmp(name, old_name, kOldNameSize) == 0) return 0;
    std::string result;
    // A prefix alone is not enough: with first name, initial and last name blank the result is
    // "Sir/Madam".
    if (field_is_blank(c.first_name, kNamesSize)) {
        result = "Sir/Madam";
    } else {
        const std::string first = trimmed(c.first_name, sizeof c.first_name);
        const bool formal_here = formal || initials_only(first);
        const bool blank_now = field_is_blank(c.salutation);
        if (formal_here) {
            // The formal form does not use the first name, so changing "J." to "K." keeps the
            // salutation already there.
            if (!blank_now && std::memcmp(c.prefix, old_name, sizeof c.prefix) == 0 &&
                std::memcmp(c.last_name, old_name + kOldLastName, sizeof c.last_name) == 0)
                return 0;
            result = formal_salutation(c);
        } else {
            // Likewise, a new last name or prefix leaves a first-name salutation alone.
            if (!blank_now && std::memcmp(c.first_name, old_name + kOldFirstName, sizeof c.first_name) == 0)
                return 0;
            result = std::string(c.first_name, sizeof c.first_name);
        }
    }
    put_text(c.salutation, result);
    return 1;
}
