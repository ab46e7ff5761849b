// The sample dictionaries' field lists: the fixed parts that every contact
// and company dictionary starts with (fields 21 on), user fields packed
// after them, and values stored by field type.
#include "tools/sampledb/dictionary_fields.h"

#include <strings.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "lib/dictionary/field_types.h"
#include "lib/records/contact_record.h"

namespace sampledb {
namespace {

// One row of a fixed table. `at` counts from the start of the record, its two length bytes
// included, and a code_table of 0 means none.
struct FixedField {
    const char* name;
    uint8_t type;
    uint8_t length;
    uint16_t at;
    char code_table;
};

// Parts of a block without members of their own are reached by adding to its offset, as the city
// is at address_block + 120.
#define AT(record, member) static_cast<uint16_t>(offsetof(record, member))
// Fields 21 to 31: contacts and companies line up from the number to the dial type.
const FixedField kSharedFixed[] = {
    {"Record Number", kUpperAlpha, 10, AT(ContactRecord, record_number), 0},
    {"Company Name", kAlpha, 30, AT(ContactRecord, address_block), 0},
    {"Street 1", kAlpha, 30, AT(ContactRecord, address_block) + 30, 0},
    {"Street 2", kAlpha, 30, AT(ContactRecord, address_block) + 60, 0},
    {"Street 3", kAlpha, 30, AT(ContactRecord, address_block) + 90, 0},
    {"City", kAlpha, 20, AT(ContactRecord, address_block) + 120, 0},
    {"State", kUpperAlpha, 2, AT(ContactRecord, address_block) + 140, '3'},
    {"Zip Code", kUpperAlpha, 10, AT(ContactRecord, address_block) + 142, 0},
    {"Phone", kPhone, 20, AT(ContactRecord, phone), 0},
    {"Extension", kAlpha, 4, AT(ContactRecord, extension), 0},
    {"Dial Type", kAllowedChars, 1, AT(ContactRecord, dial_type), 0},
};
// kSharedFixed takes its offsets from ContactRecord but serves companies too; a change that moves
// the dial type in only one of the records stops the build here.
static_assert(offsetof(ContactRecord, dial_type) == offsetof(CompanyRecord, dial_type));

// Contacts from field 32: the state is 27, the country 50, the company
// number 56, as the programs number them.
const FixedField kContactFixed[] = {
    {"Prefix", kAlpha, 10, AT(ContactRecord, prefix), 0},
    {"First Name", kAlpha, 15, AT(ContactRecord, first_name), 0},
    {"Middle Initial", kUpperAlpha, 1, AT(ContactRecord, middle_initial), 0},
    {"Last Name", kAlpha, 20, AT(ContactRecord, last_name), 0},
    {"Salutation", kAlpha, 30, AT(ContactRecord, salutation), 0},
    {"Job Title", kAlpha, 30, AT(ContactRecord, job_title), 0},
    {"First Activity", kDate, 8, AT(ContactRecord, first_activity_date), 0},
    {"Last Activity", kDate, 8, AT(ContactRecord, last_activity_date), 0},
    {"Last Act Code", kUpperAlpha, 3, AT(ContactRecord, last_activity_code), '0'},
    {"Follow-up Date", kDate, 8, AT(ContactRecord, next_follow_up), 0},
    {"Follow-up Code", kUpperAlpha, 3, AT(ContactRecord, next_follow_up) + 8, '1'},
    {"Account Rep", kUpperAlpha, 3, AT(ContactRecord, owner), '2'},
    {"Group", kUpperAlpha, 1, AT(ContactRecord, owner) + 3, 0},
    {"Next Letter", kUpperAlpha, 6, AT(ContactRecord, next_letter_code), 0},
    {"Next Letter On", kDate, 8, AT(ContactRecord, next_letter_date), 0},
    {"Changed On", kDate, 8, AT(ContactRecord, changed_date), 0},
    {"Exported On", kDate, 8, AT(ContactRecord, exported_date), 0},
    {"Reference", kAlpha, 4, AT(ContactRecord, company_copy), 0},
    {"Country", kUpperAlpha, 2, AT(ContactRecord, country), '6'},
    {"Imported On", kDate, 8, AT(ContactRecord, imported_date), 0},
    {"Fax", kPhone, 20, AT(ContactRecord, fax), 0},
    {"Remote Changed", kLogical, 1, AT(ContactRecord, remote_changed), 0},
    {"Spare", kAlpha, 1, AT(ContactRecord, unused_394), 0},
    {"Use Co Address", kLogical, 1, AT(ContactRecord, use_company_address), 0},
    {"Company Number", kUpperAlpha, 10, AT(ContactRecord, company_number), 0},
};
// A field's number is 21 plus its place in the list, so a row added or dropped renumbers those
// after it. Here 11 shared and 25 contact rows make 36, the last being 21 + 35 = 56.
static_assert(std::size(kSharedFixed) + std::size(kContactFixed) == 36);  // fields 21 to 56

// Companies from field 32: the owner as one field (32) and as rep and
// group (33, 34), so that the country is 38 and the fax 40.
const FixedField kCompanyFixed[] = {
    {"Owner", kUpperAlpha, 4, AT(CompanyRecord, owner), 0},
    {"Account Rep", kUpperAlpha, 3, AT(CompanyRecord, owner), '2'},
    {"Group", kUpperAlpha, 1, AT(CompanyRecord, owner) + 3, 0},
    {"Changed On", kDate, 8, AT(CompanyRecord, changed_date), 0},
    {"Exported On", kDate, 8, AT(CompanyRecord, exported_date), 0},
    {"Reference", kAlpha, 4, AT(CompanyRecord, contact_copy), 0},
    {"Country", kUpperAlpha, 2, AT(CompanyRecord, country), '6'},
    {"Imported On", kDate, 8, AT(CompanyRecord, imported_date), 0},
    {"Fax", kPhone, 20, AT(CompanyRecord, fax), 0},
    {"Remote Changed", kLogical, 1, AT(CompanyRecord, remote_changed), 0},
};
#undef AT

// Fixed fields are shown as wide as they are stored; decimals are left at the default of
// DictField.
DictField from_fixed(const FixedField& f) {
    DictField d;
    d.name = f.name;
    d.type = f.type;
    d.length = f.length;
    d.at = f.at;
    d.code_table = f.code_table;
    d.width = f.length;
    return d;
}

// The types put_field_value stores as an 8-byte double. Integers are left out, being stored in two
// bytes or one.
bool numeric(uint8_t type) { return type == kNumeric || type == kDollar || type == kPercent; }

}  // namespace

// An empty name means the first database. Null comes back when there are none or the name is
// unknown. The pointer goes into ctx.databases and is good only until that list changes.
const DatabaseDirs* database_named(const BuildContext& ctx, const std::string& name) {
    if (ctx.databases.empty()) return nullptr;
    if (name.empty()) return &ctx.databases.front();
    for (const DatabaseDirs& db : ctx.databases)
        if (db.name == name) return &db;
    return nullptr;
}

// The first entry that fits wins, and one without a database fits any name, so it hides entries
// listed after it. With no match the null node returned makes dictionary_fields give an empty
// list.
YAML::Node dictionary_section(const YAML::Node& description, const std::string& database) {
    for (const YAML::Node& d : description["dictionaries"]) {
        const std::string name = text(d, "database");
        if (name == database || name.empty()) return d;
    }
    return YAML::Node();
}

// Builds the list in field-number order: index 0 is field 21. A missing part gives an empty list
// without an error; a bad field gives an empty list with one, dropping the fields gathered so far.
std::vector<DictField> dictionary_fields(const YAML::Node& dictionary, bool contact, BuildContext& ctx) {
    std::vector<DictField> out;
    const YAML::Node part = dictionary[contact ? "contact" : "company"];
    if (!part) return out;
    // Leaving `standard` out counts as true. When it is false the user fields are numbered from
    // 21, yet they are still placed after the fixed part of the record.
    if (!part["standard"] || part["standard"].as<bool>()) {
        for (const FixedField& f : kSharedFixed) out.push_back(from_fixed(f));
        if (contact) {
            for (const FixedField& f : kContactFixed) out.push_back(from_fixed(f));
        } else {
            for (const FixedField& f : kCompanyFixed) out.push_back(from_fixed(f));
            // The shared table carries the contact's name for this field.
            out.front().name = "Company Number";
        }
    }
    // Where the next user field goes unless it gives its own `at`.
    uint16_t next = contact ? kContactFixedLength : kCompanyFixedLength;
    for (const YAML::Node& f : part["fields"]) {
        DictField d;
        d.name = text(f, "name").substr(0, 15);
        const std::string letter = text(f, "type", "a");
        const int type = field_type_of_letter(letter.empty() ? 'a' : letter[0]);
        if (d.name.empty() || type < 0) {
            ctx.fail("dictionary field '" + d.name + "': a name and a type letter of \"" + kFieldTypeLetters + "\"");
            return {};
        }
        d.type = static_cast<uint8_t>(type);
        const long given = number(f, "length", 0);
        // Most types take their size from field_value_size. The character-like types and the
        // logical one listed below take the given length instead, or 1 when none is given.
        d.length = static_cast<uint8_t>(field_value_size(type, given > 0 ? static_cast<size_t>(given) : 1));
        if (type == kAlpha || type == kUpperAlpha || type == kAllowedChars || type == kUpperAllowedChars ||
            type == kZoned || type == kLogical)
            d.length = static_cast<uint8_t>(given > 0 ? given : 1);
        d.decimals = static_cast<uint8_t>(number(f, "decimals", type == kDollar || type == kPercent ? 2 : 0));
        d.at = static_cast<uint16_t>(number(f, "at", next));
        const std::string table = text(f, "code_table");
        d.code_table = table.empty() ? 0 : table[0];
        // Numeric types default to a width of 12, since their stored size says nothing about how
        // many characters they need.
        d.width = static_cast<int16_t>(number(f, "width", numeric(d.type) ? 12 : d.length));
        // put_field_value writes at this offset without checking bounds, so the limit is enforced
        // here. A field ending exactly at the buffer's end is accepted.
        if (d.at + field_value_size(d.type, d.length) > kRecordBufferSize) {
            ctx.fail("dictionary field '" + d.name + "' runs past a record's " + std::to_string(kRecordBufferSize) + " bytes");
            return {};
        }
        // Packing continues from this field even if it was placed by hand: at 400 with a 10-byte
        // value, the next default is 410.
        next = static_cast<uint16_t>(d.at + field_value_size(d.type, d.length));
        out.push_back(d);
    }
    return out;
}

// Ignores case, and the first of two equal names wins. The pointer is into `fields`, so it lasts
// only while that vector is unchanged.
const DictField* field_named(const std::vector<DictField>& fields, const std::string& name) {
    for (const DictField& f : fields)
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
}

// Text that is a whole decimal number is taken as a field number, never as a name. *number is then
// set even if no such field exists; an unknown name leaves it untouched.
const DictField* field_named_or_numbered(const std::vector<DictField>& fields, const std::string& given, int* number) {
    constexpr int kFirstField = 21;
    char* end = nullptr;
    const long n = std::strtol(given.c_str(), &end, 10);
    if (!given.empty() && end && *end == '\0') {
        *number = static_cast<int>(n);
        // With the 36 standard contact fields, 21 gives index 0, 56 gives index 35, and 20 or 57
        // gives null.
        return n >= kFirstField && n - kFirstField < static_cast<long>(fields.size())
                   ? &fields[static_cast<size_t>(n - kFirstField)]
                   : nullptr;
    }
    const DictField* f = field_named(fields, given);
    if (f) *number = kFirstField + static_cast<int>(f - fields.data());
    return f;
}

// Stores the value in place by the field's type. Numbers are converted before anything is copied,
// so text that cannot be converted, or is out of range for the conversion, leaves the record as it
// was and is reported through ctx.
bool put_field_value(unsigned char* record, const DictField& field, const std::string& value, BuildContext& ctx) {
    unsigned char* at = record + field.at;
    try {
        switch (field.type) {
        case kInteger: {
            const auto v = static_cast<int16_t>(std::stoi(value));
            // Copied as bytes because a packed field may lie at an odd offset.
            std::memcpy(at, &v, 2);
            return true;
        }
        case kTinyInteger: *at = static_cast<unsigned char>(std::stoi(value)); return true;
        case kNumeric: case kDollar: case kPercent: {
            const double v = std::stod(value);
            std::memcpy(at, &v, 8);
            return true;
        }
        case kZoned: {
            // Right-aligned with blanks in front: 42 in a length of 5 becomes three blanks and 42.
            const size_t n = value.size() < field.length ? value.size() : field.length;
            std::memset(at, ' ', field.length);
            std::memcpy(at + field.length - n, value.data(), n);
            return true;
        }
        default:
            put_text(at, field_value_size(field.type, field.length), value);
            return true;
        }
    } catch (const std::exception&) {
        ctx.fail("field '" + field.name + "': '" + value + "' is not a number");
        return false;
    }
}

namespace {

// Used for a numeric field whose width is 0 or less.
constexpr long kNumberDigits = 10;

// A form's length counts characters, not stored bytes: a numeric field takes its width, 12 by
// default, though it is stored in 8 bytes.
long form_length(const DictField& f) {
    switch (f.type) {
        case kNumeric:
        case kDollar:
        case kPercent: return f.width > 0 ? f.width : kNumberDigits;
        case kPhone:
        case kInternationalPhone: return 20;
        case kInteger: return 5;
        case kTinyInteger: return 3;
        default: return f.length;
    }
}

}  // namespace

// Resolves form fields that refer to a dictionary field into plain ones; the others are copied as
// they are. An unknown reference records an error and returns a null node.
YAML::Node with_dictionary_fields(const YAML::Node& form, const std::vector<DictField>& fields, BuildContext& ctx) {
    YAML::Node out = YAML::Clone(form);
    YAML::Node resolved(YAML::NodeType::Sequence);
    for (const YAML::Node& given : form["fields"]) {
        // Copies of a YAML node share its data, so without the clone the changes below would reach
        // the caller's form.
        YAML::Node f = YAML::Clone(given);
        if (given["field"]) {
            const std::string name = given["field"].as<std::string>();
            const DictField* d = field_named(fields, name);
            if (d == nullptr) {
                ctx.fail("form " + text(form, "id") + ": no dictionary field " + name);
                return YAML::Node();
            }
            // Here and below, a value the form gives itself is kept; the dictionary only fills the
            // gaps.
            if (!f["name"]) f["name"] = d->name;
            if (!f["record"]) f["record"] = 1;
            // Dictionary offsets include the record's two length bytes and form offsets do not:
            // the record number, at byte 2, gets offset 0.
            if (!f["offset"]) f["offset"] = static_cast<int>(d->at) - 2;
            if (!f["type"]) f["type"] = std::string(1, field_type_letter(d->type));
            if (!f["length"]) f["length"] = form_length(*d);
            // For numeric types a form's width holds the number of decimals, so a dollar field
            // gets 2 by default.
            if (!f["width"] && numeric(d->type)) f["width"] = static_cast<int>(d->decimals);
            f.remove("field");
        }
        resolved.push_back(f);
    }
    // A form without a field list does not gain an empty one.
    if (form["fields"]) out["fields"] = resolved;
    return out;
}

}  // namespace sampledb
