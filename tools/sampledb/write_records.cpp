// Contacts (P1.DAT), companies (P2.DAT) and activities (P4.DAT) of the
// first database: the ones a description lists ("companies", "contacts")
// and a generated office ("generated_office") made from a seed and a few
// lists, the same on every build. Values of dictionary fields are stored
// by the dictionary's types; each contact's activity summary and next
// follow-up are made from its activities (earliest open follow-up).
//
//   companies:
//     - {number: "1", name: ..., street: [line, line], city: ..., state: ME, zip: "04101",
//        phone: "2075550142", country: US, owner: "JDS ", fields: {Industry: RET}}
//   contacts:
//     - number: "1"
//       company: "1"                 # company number
//       use_company_address: Y       # takes the company's address and phone
//       prefix: Mr.                  # also first, middle, last, salutation, title,
//       first: Daniel                # phone, extension, fax, country, owner, dial_type,
//       last: Okafor                 # name/street/city/state/zip (own address),
//       fields: {Budget: "12000"}    # next_letter: [code, date], changed, remote
//       activities:
//         - {date: "19940312", code: CAL, follow_up: ["19940320", LTR], amount: 0,
//            rep: JDS, completed: ["19940321", JDS], notes: ["first line", "second"]}
//   generated_office:
//     seed: 1994
//     companies: 60                  # numbered on from the listed ones
//     contacts: 240                  # every seventh without a company
//     max_activities: 6
//     from: "19930104"               # activity dates, weekdays in between
//     to: "19941223"
//     male_first_names: [...]        # also female_first_names, last_names,
//     company_words: [[...], [...], [...]]   # streets, cities: [[city, state, zip, area]],
//     notes: [...]                   # field_values: {Field: [choices]}
//     remote: [Y, N]                 # the contacts' remote flags, in turn
//   Codes for the generated records come from the "codes" and "reps" sections
//   (a rep marked "generated: false" is given to none).
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "lib/dictionary/field_types.h"
#include "lib/records/record_io.h"
#include "tools/sampledb/dictionary_fields.h"

namespace sampledb {
namespace {

// A small deterministic generator (splitmix64), the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed step and only a copy is scrambled. Unsigned 64-bit arithmetic
    // wraps by definition, so a seed gives the same sequence on every machine.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A limit of zero or less returns 0 without a draw, so the sequence does not advance; a limit
    // of 1 also returns 0 but does use up a draw.
    long below(long n) { return n > 0 ? static_cast<long>(next() % static_cast<uint64_t>(n)) : 0; }
    // Both ends are included: between(3, 30) is 3 + below(28), which gives 3 to 30.
    long between(long low, long high) { return low + below(high - low + 1); }
    // The list must not be empty. The result refers into the list, so a pick from a temporary list
    // has to be copied within the same statement.
    template <typename T>
    const T& pick(const std::vector<T>& from) { return from[static_cast<size_t>(below(static_cast<long>(from.size())))]; }
private:
    uint64_t state_;
};

// Days since 1970-01-01 and back, for spreading activity dates.
long days_from_date(const std::string& yyyymmdd) {
    int y = std::stoi(yyyymmdd.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(yyyymmdd.substr(4, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(yyyymmdd.substr(6, 2)));
    // January and February count with the year before, which puts the leap day at the very end of
    // the counted year.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are numbered from March as 0, so January is 10. For 19700101 the year is 1969, era 4,
    // yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

std::string date_from_days(long z) {
    // Undoes the last step of days_from_date, so that the count starts at 1 March of year 0 and
    // eras of 146097 days divide evenly.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. Day 0 has doe 135080, which
    // gives (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Back from March-based months: 0 to 9 are March to December, 10 and 11 are January and
    // February, which belong to the next calendar year below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long y = static_cast<long>(yoe) + era * 400 + (m <= 2);
    char out[32];
    std::snprintf(out, sizeof out, "%04ld%02u%02u", y, m, d);
    return out;
}

// A weekday between the two dates.
std::string weekday_between(Random& r, long from, long to) {
    long day = r.between(from, to);
    const long weekday = (day + 4) % 7;  // 1970-01-01 was a Thursday; 0 Sunday
    // Sunday moves on to Monday and Saturday back to Friday, so at the ends of the range the
    // result can lie one day outside it. Day 2, a Saturday, gives (2 + 4) % 7 = 6 and becomes day
    // 1.
    if (weekday == 0) day += 1;
    if (weekday == 6) day -= 1;
    return date_from_days(day);
}

// A number as a record id: blanks removed, a leading run of letters kept at
// the left and the rest right-aligned in the 10 characters.
std::string record_id(const std::string& given) {
    std::string s;
    for (char c : given)
        if (c != ' ') s += c;
    // The cut to the id size also keeps the padding count below from going negative. "12" becomes
    // eight blanks and "12"; "A12" becomes "A", seven blanks and "12". An id already in this form
    // comes out unchanged, since its blanks are removed first.
    s = s.substr(0, kRecordIdSize);
    size_t lead = 0;
    while (lead < s.size() && (std::isalpha(static_cast<unsigned char>(s[lead])) || s[lead] == '_')) ++lead;
    return s.substr(0, lead) + std::string(kRecordIdSize - s.size(), ' ') + s.substr(lead);
}

// Flattens a list to text. An entry that is itself a list, such as [CAL, Call], contributes its
// first element; a missing list gives an empty vector.
std::vector<std::string> strings(const YAML::Node& list) {
    std::vector<std::string> out;
    for (const YAML::Node& n : list) out.push_back(n.IsSequence() && n.size() ? n[0].as<std::string>() : n.as<std::string>());
    return out;
}

// One activity as plain text before it is stored, whether listed or generated. Dates are yyyymmdd,
// and an empty string means the part is absent.
struct ActivitySpec {
    std::string date, code, follow_up_date, follow_up_code, rep, completed_on, completed_by;
    double amount = 0;
    std::vector<std::string> notes;
};

// Writes all records of one database. The order of calls is open, listed, generated: the generated
// numbers go on from the listed ones. The description, database and context are held by reference
// and must outlive the writer.
class RecordWriter {
public:
    RecordWriter(const YAML::Node& description, const DatabaseDirs& db, BuildContext& ctx)
        : description_(description), db_(db), ctx_(ctx) {
        const YAML::Node dictionary = dictionary_section(description, db.name);
        contact_fields_ = dictionary_fields(dictionary, true, ctx);
        company_fields_ = dictionary_fields(dictionary, false, ctx);
        // A record is at least as long as its fixed part and grows to hold the last dictionary
        // field.
        contact_length_ = record_length(contact_fields_, kContactFixedLength);
        company_length_ = record_length(company_fields_, kCompanyFixedLength);
    }
    ~RecordWriter() {
        // A handle of 0 was not opened, so a partly failed open() is cleaned up here as well.
        for (int h : {contacts_, companies_, activities_})
            if (h) close_file(h);
    }
    bool open() {
        contacts_ = ctx_.open(BuildContext::join(db_.data_dir, "P1.DAT"));
        companies_ = ctx_.open(BuildContext::join(db_.data_dir, "P2.DAT"));
        activities_ = ctx_.open(BuildContext::join(db_.activity_dir, "P4.DAT"));
        return contacts_ && companies_ && activities_;
    }

    // Companies come first because contact() looks its company up among those already written. The
    // first failure ends the whole run, contacts included.
    void listed() {
        for (const YAML::Node& c : description_["companies"]) {
            if (!company(c, text(c, "number"))) return;
            note_number(text(c, "number"), &last_company_);
        }
        for (const YAML::Node& c : description_["contacts"]) {
            std::vector<ActivitySpec> acts;
            for (const YAML::Node& a : c["activities"]) acts.push_back(activity_spec(a));
            if (!contact(c, text(c, "number"), acts)) return;
            note_number(text(c, "number"), &last_contact_);
        }
    }

    // Every value comes from one generator, so the order of the draws is part of the result: a
    // draw added, removed or moved changes everything generated after it.
    void generated() {
        const YAML::Node g = description_["generated_office"];
        if (!g) return;
        Random r(static_cast<uint64_t>(number(g, "seed", 1)));
        const auto words = g["company_words"];
        const std::vector<std::string> streets = strings(g["streets"]);
        const std::vector<std::string> males = strings(g["male_first_names"]);
        const std::vector<std::string> females = strings(g["female_first_names"]);
        const std::vector<std::string> lasts = strings(g["last_names"]);
        const YAML::Node cities = g["cities"];
        const std::vector<std::string> reps = strings(description_["reps"].IsSequence() ? rep_codes() : YAML::Node());
        const std::vector<std::string> titles = strings(description_["codes"]["7"]);
        // Checked before the first draw because pick() needs lists that are not empty. Titles,
        // notes and field values may be missing and are tested where they are used.
        if (!words || words.size() < 3 || streets.empty() || males.empty() || females.empty() || lasts.empty() ||
            !cities || cities.size() == 0 || reps.empty()) {
            ctx_.fail("generated_office needs company_words (3 lists), streets, first and last names, cities and reps");
            return;
        }
        std::vector<std::string> company_numbers;
        for (long i = 0; i < number(g, "companies"); ++i) {
            YAML::Node c;
            // One draw a statement: the order of a sum's operands is the
            // compiler's, and the demo must not differ between compilers.
            const std::string last_word = r.pick(strings(words[2]));
            // The list from strings() is a temporary; storing the word by value copies it before
            // the list goes away.
            const std::string middle_word = r.pick(strings(words[1]));
            const std::string first_word = r.pick(strings(words[0]));
            c["name"] = first_word + " " + middle_word + " " + last_word;
            place(r, c, cities, streets, reps);
            // One company in four gets a second street line, appended to the one that place() has
            // just added.
            if (r.below(4) == 0) c["street"].push_back("Suite " + std::to_string(r.between(100, 450)));
            c["fields"] = field_choices(r, g, company_fields_, kCompanyFixedLength);
            // Goes on from the highest listed number: after companies 1 to 3 the first generated
            // one is 4. Up to the end of the block this name hides the helper function number().
            const std::string number = std::to_string(++last_company_);
            if (!company(c, number)) return;
            // Generated contacts choose only from these, not from the listed companies.
            company_numbers.push_back(number);
        }
        const long from = days_from_date(text(g, "from", "19930104"));
        const long to = days_from_date(text(g, "to", "19941223"));
        for (long i = 0; i < number(g, "contacts"); ++i) {
            YAML::Node c;
            // The draw is kept because the prefix and the list of first names must agree.
            const bool female = r.below(2) == 0;
            c["prefix"] = female ? "Ms." : "Mr.";
            c["first"] = r.pick(female ? females : males);
            c["middle"] = std::string(1, static_cast<char>('A' + r.below(26)));
            c["last"] = r.pick(lasts);
            // The code is drawn, but its description is what the contact gets as a title.
            if (!titles.empty()) c["title"] = code_description_of("7", r.pick(titles));
            // Contacts with i = 6, 13, 20 and so on have no company. If no companies were
            // generated, none has.
            if (!company_numbers.empty() && i % 7 != 6) {
                c["company"] = r.pick(company_numbers);
                // One in five keeps an address of its own.
                c["use_company_address"] = r.below(5) == 0 ? "N" : "Y";
                c["extension"] = std::to_string(r.between(100, 499));
            }
            // Done for every contact, also those that use the company's address: it sets the
            // owner, which the activities below need, and keeps the number of draws even.
            place(r, c, cities, streets, reps);
            c["fields"] = field_choices(r, g, contact_fields_, kContactFixedLength);
            // Remote flags in turn (no random draw: the rest stays as it was).
            if (const YAML::Node remote = g["remote"]; remote && remote.size())
                c["remote"] = remote[static_cast<size_t>(i) % remote.size()].as<std::string>();
            std::vector<ActivitySpec> acts = generated_activities(r, g, from, to, c["owner"].as<std::string>(), reps);
            if (!contact(c, std::to_string(++last_contact_), acts)) return;
        }
    }

private:
    // A street, a city with its state, zip and area code, and an owner.
    static void place(Random& r, YAML::Node& c, const YAML::Node& cities, const std::vector<std::string>& streets,
                      const std::vector<std::string>& reps) {
        // A city entry is [city, state, zip, area], with an optional country as fifth element.
        const YAML::Node city = cities[static_cast<size_t>(r.below(static_cast<long>(cities.size())))];
        const std::string& street = r.pick(streets);
        const long house = r.between(1, 980);
        // push_back makes the missing "street" node a list, to which further lines can be added.
        c["street"].push_back(std::to_string(house) + " " + street);
        c["city"] = city[0].as<std::string>();
        c["state"] = city[1].as<std::string>();
        c["zip"] = city[2].as<std::string>();
        // The last part always has four digits, so area 207 with a draw of 1234 gives 2075551234.
        c["phone"] = city[3].as<std::string>() + "555" + std::to_string(r.between(1000, 9999));
        c["country"] = city.size() > 4 ? city[4].as<std::string>() : "US";
        c["owner"] = r.pick(reps);
    }

    // Takes the furthest end of any field, whatever their order: with a fixed part of 300, a field
    // of 8 bytes at 310 makes the length 318.
    static uint16_t record_length(const std::vector<DictField>& fields, uint16_t fixed) {
        uint16_t length = fixed;
        for (const DictField& f : fields)
            length = std::max<uint16_t>(length, static_cast<uint16_t>(f.at + field_value_size(f.type, f.length)));
        return length;
    }

    // Raises *last to the number formed by the digits of the id, ignoring other characters: "A12"
    // counts as 12. An id without digits counts as 0 and changes nothing.
    static void note_number(const std::string& id, long* last) {
        long value = 0;
        for (char c : id)
            if (std::isdigit(static_cast<unsigned char>(c))) value = value * 10 + (c - '0');
        if (value > *last) *last = value;
    }

    // The reps generated records are given: not those marked
    // "generated: false" (the desk's users, reps of their own activities).
    YAML::Node rep_codes() const {
        // Stays an empty node if no rep qualifies, which generated() then reports as missing reps.
        YAML::Node out;
        for (const YAML::Node& rep : description_["reps"])
            if (!rep["generated"] || rep["generated"].as<bool>()) out.push_back(text(rep, "code"));
        return out;
    }

    // Falls back to the code itself when the table has no such entry or the entry has no
    // description.
    std::string code_description_of(const std::string& table, const std::string& code) const {
        for (const YAML::Node& e : description_["codes"][table])
            if (e[0].as<std::string>() == code) return e.size() > 1 ? e[1].as<std::string>() : code;
        return code;
    }

    // Values for the user fields (those after the fixed part).
    YAML::Node field_choices(Random& r, const YAML::Node& g, const std::vector<DictField>& fields, uint16_t fixed) {
        YAML::Node out(YAML::NodeType::Map);
        for (const DictField& f : fields) {
            // Fields inside the fixed part are filled by start_record and contact() and must not
            // be given random values here.
            if (f.at < fixed) continue;
            // A list of choices in the description comes first, then the field's code table, then
            // a value made from the type.
            const YAML::Node choices = g["field_values"][f.name];
            if (choices && choices.size()) {
                out[f.name] = choices[static_cast<size_t>(r.below(static_cast<long>(choices.size())))].as<std::string>();
            } else if (f.code_table) {
                const std::vector<std::string> codes = strings(description_["codes"][std::string(1, f.code_table)]);
                // With an empty code table the field is left out, so it keeps the empty value from
                // clear_record and no draw is made.
                if (!codes.empty()) out[f.name] = r.pick(codes);
            } else {
                out[f.name] = value_of_type(r, f);
            }
        }
        return out;
    }

    // One draw at a time, in a fixed order: the order in which a call's
    // arguments or a sum's operands are worked out is the compiler's.
    static std::string value_of_type(Random& r, const DictField& f) {
        char buf[32];
        switch (f.type) {
        case kLogical: return r.below(2) ? "Y" : "N";
        case kZoned: return std::to_string(r.between(1, 999));
        case kInteger: return std::to_string(r.between(0, 40));
        // Gives round values, 100 to 50000 in steps of 100.
        case kNumeric: return std::to_string(r.between(1, 500) * 100);
        case kDollar: {
            const long cents = r.below(100);
            // The two-digit format keeps the leading zero: 7 cents print as ".07".
            std::snprintf(buf, sizeof buf, "%ld.%02ld", r.between(100, 250000), cents);
            return buf;
        }
        case kPercent: {
            const long tenths = r.below(10);
            std::snprintf(buf, sizeof buf, "%ld.%ld", r.between(0, 25), tenths);
            return buf;
        }
        // Covers 2500 days, 1 January 1988 to 4 November 1994, weekends included.
        case kDate: return date_from_days(days_from_date("19880101") + r.below(2500));
        case kPhone: {
            const long line = r.between(1000, 9999);
            return std::to_string(r.between(201, 989)) + "555" + std::to_string(line);
        }
        case kInternationalPhone: {
            const long line = r.between(1000, 9999);
            return "+44 171 " + std::to_string(r.between(100, 999)) + " " + std::to_string(line);
        }
        case kTime: {
            const long quarter = r.below(4);
            // The quarters give minutes 00, 15, 30 or 45, so times run from 0800 to 1745.
            std::snprintf(buf, sizeof buf, "%02ld%02ld", r.between(8, 17), quarter * 15);
            return buf;
        }
        case kTinyInteger: return std::to_string(r.between(1, 5));
        default: return "";
        }
    }

    // Makes up one contact's activities, in no date order; activities() sorts them. Without codes
    // in table "0" there are none.
    std::vector<ActivitySpec> generated_activities(Random& r, const YAML::Node& g, long from, long to,
                                                   const std::string& owner, const std::vector<std::string>& reps) {
        const std::vector<std::string> codes = strings(description_["codes"]["0"]);
        const std::vector<std::string> follow_ups = strings(description_["codes"]["1"]);
        const std::vector<std::string> notes = strings(g["notes"]);
        std::vector<ActivitySpec> out;
        // The added 1 makes the maximum itself possible: 6 gives 0 to 6 activities.
        const long count = r.below(number(g, "max_activities", 5) + 1);
        for (long i = 0; i < count && !codes.empty(); ++i) {
            ActivitySpec a;
            a.date = weekday_between(r, from, to);
            a.code = r.pick(codes);
            // Three in four belong to the contact's owner, whose code is cut to three characters:
            // "JDS " gives "JDS".
            a.rep = r.below(4) == 0 ? r.pick(reps) : owner.substr(0, 3);
            if (r.below(3) == 0) a.amount = static_cast<double>(r.between(50, 20000));
            // The empty test comes first, so without follow-up codes this draw is not made at all.
            if (!follow_ups.empty() && r.below(2) == 0) {
                const long day = days_from_date(a.date) + r.between(3, 30);
                // Equal ends leave only the move off a weekend, though a draw is still used up.
                a.follow_up_date = weekday_between(r, day, day);
                a.follow_up_code = r.pick(follow_ups);
                if (r.below(3) != 0) {
                    // Two in three follow-ups are completed within three days. Both dates start
                    // from the same unshifted day and weekends are moved alike, so completion
                    // never falls before the follow-up.
                    a.completed_on = weekday_between(r, day, day + 3);
                    a.completed_by = a.rep;
                }
            }
            // Up to three notes, and the same one may come up twice.
            for (long n = r.below(4); n > 0 && !notes.empty(); --n) a.notes.push_back(r.pick(notes));
            out.push_back(a);
        }
        return out;
    }

    static ActivitySpec activity_spec(const YAML::Node& a) {
        ActivitySpec s;
        s.date = text(a, "date");
        s.code = text(a, "code");
        // A follow-up needs both its date and its code; a list of any other size is ignored. The
        // same holds for the completion below.
        if (a["follow_up"] && a["follow_up"].size() == 2) {
            s.follow_up_date = a["follow_up"][0].as<std::string>();
            s.follow_up_code = a["follow_up"][1].as<std::string>();
        }
        if (a["completed"] && a["completed"].size() == 2) {
            s.completed_on = a["completed"][0].as<std::string>();
            s.completed_by = a["completed"][1].as<std::string>();
        }
        s.amount = a["amount"] ? a["amount"].as<double>() : 0;
        s.rep = text(a, "rep");
        for (const YAML::Node& n : a["notes"]) s.notes.push_back(n.as<std::string>());
        return s;
    }

    // A record of the dictionary's length, blank except its binary fields.
    static void clear_record(unsigned char* record, uint16_t length, const std::vector<DictField>& fields) {
        // The whole buffer is cleared, so bytes beyond the record's length are zero. The memory
        // passed in must therefore be at least kRecordBufferSize bytes.
        std::memset(record, 0, kRecordBufferSize);
        std::memset(record + 2, ' ', length - 2);
        // Binary fields are zeroed after the blanks because blanks would read as a number: two of
        // them make 8224 as a 16-bit integer.
        std::memcpy(record, &length, 2);
        for (const DictField& f : fields)
            if (f.type == kInteger || f.type == kNumeric || f.type == kDollar || f.type == kPercent ||
                f.type == kTinyInteger)
                std::memset(record + f.at, 0, field_value_size(f.type, f.length));
    }

    // Stores each named value by its dictionary type and stops at the first unknown name or failed
    // value. Callers run it after the fixed parts, so a name that lies in the fixed part replaces
    // what was set there.
    bool put_fields(unsigned char* record, const YAML::Node& values, const std::vector<DictField>& fields) {
        for (const auto& v : values) {
            const DictField* f = field_named(fields, v.first.as<std::string>());
            if (!f) {
                ctx_.fail("no dictionary field '" + v.first.as<std::string>() + "'");
                return false;
            }
            if (!put_field_value(record, *f, v.second.as<std::string>(), ctx_)) return false;
        }
        return true;
    }

    static void put_address(AddressBlock& a, const YAML::Node& n) {
        ::put_text(a.company_name, text(n, "name"));
        // The street is one block of three 30-character lines at offsets 0, 30 and 60. Lines not
        // given stay blank, and a fourth is dropped.
        std::memset(a.street, ' ', sizeof a.street);
        const YAML::Node street = n["street"];
        for (size_t i = 0; street && i < street.size() && i < 3; ++i)
            put_text(a.street + 30 * i, 30, street[i].as<std::string>());
        ::put_text(a.city, text(n, "city"));
        ::put_text(a.state, text(n, "state"));
        ::put_text(a.zip, text(n, "zip"));
    }

    // The parts that contacts and companies share: number, address, phone,
    // dial type, owner, country, fax, change date.
    template <typename Record>
    static void start_record(Record& r, char (&id)[kRecordIdSize], uint16_t length,
                             const std::vector<DictField>& fields, const YAML::Node& c, const std::string& number) {
        // This wipes the whole record, so it has to come before any field is set.
        clear_record(reinterpret_cast<unsigned char*>(&r), length, fields);
        ::put_text(id, record_id(number));
        put_address(r.address_block, c);
        ::put_text(r.phone, text(c, "phone"));
        ::put_text(r.extension, text(c, "extension"));
        r.dial_type = text(c, "dial_type", "1")[0];
        ::put_text(r.owner, text(c, "owner"));
        ::put_text(r.changed_date, text(c, "changed"));
        ::put_text(r.country, text(c, "country", "US"));
        ::put_text(r.fax, text(c, "fax"));
        r.remote_changed = text(c, "remote", "N")[0];   // "Y": changed since the last REMOTE
    }

    // Builds and writes one company, then keeps the record in memory for the contacts that refer
    // to it.
    bool company(const YAML::Node& c, const std::string& number) {
        auto record = std::make_unique<CompanyRecord>();
        CompanyRecord& r = *record;
        start_record(r, r.company_number, company_length_, company_fields_, c, number);
        if (!put_fields(reinterpret_cast<unsigned char*>(&r), c["fields"], company_fields_)) return false;
        const int16_t status = write_company(companies_, r);
        if (status != 0) {
            ctx_.fail("cannot write company " + number + ": status " + std::to_string(status));
            return false;
        }
        // The key is the padded 10-character id as stored, so a lookup has to bring its number
        // into the same form with record_id. Moving the pointer does not move the record, so r
        // stays valid.
        companies_by_number_[std::string(r.company_number, kRecordIdSize)] = std::move(record);
        return true;
    }

    // Builds one contact in a fixed order: shared parts, name, company, dictionary fields,
    // activities, and the write last, since the activities fill in the contact's summary.
    bool contact(const YAML::Node& c, const std::string& number, std::vector<ActivitySpec> acts) {
        auto record = std::make_unique<ContactRecord>();
        ContactRecord& r = *record;
        start_record(r, r.record_number, contact_length_, contact_fields_, c, number);
        ::put_text(r.prefix, text(c, "prefix"));
        ::put_text(r.first_name, text(c, "first"));
        r.middle_initial = text(c, "middle", " ")[0];
        ::put_text(r.last_name, text(c, "last"));
        const std::string prefix = text(c, "prefix");
        ::put_text(r.salutation, text(c, "salutation", prefix.empty() ? text(c, "first") : prefix + " " + text(c, "last")));
        ::put_text(r.job_title, text(c, "title"));
        if (c["next_letter"] && c["next_letter"].size() == 2) {
            ::put_text(r.next_letter_code, c["next_letter"][0].as<std::string>());
            ::put_text(r.next_letter_date, c["next_letter"][1].as<std::string>());
        }
        r.use_company_address = text(c, "use_company_address", "N")[0];
        if (!text(c, "company").empty()) {
            ::put_text(r.company_number, record_id(text(c, "company")));
            // Finds listed and generated companies alike, but only those written before this
            // contact.
            const auto found = companies_by_number_.find(std::string(r.company_number, kRecordIdSize));
            if (found == companies_by_number_.end()) {
                ctx_.fail("contact " + number + ": no company " + text(c, "company"));
                return false;
            }
            // A contact with its own address still takes over the company's name, all 30
            // characters of it.
            if (r.use_company_address == 'Y') copy_address_and_phone(r, *found->second);
            else std::memcpy(r.address_block.company_name, found->second->address_block.company_name, 30);
        }
        if (!put_fields(reinterpret_cast<unsigned char*>(&r), c["fields"], contact_fields_)) return false;
        if (!activities(r, acts)) return false;
        const int16_t status = write_contact(contacts_, r);
        if (status != 0) ctx_.fail("cannot write contact " + number + ": status " + std::to_string(status));
        return status == 0;
    }

    // Writes the contact's activities and sets its summary from them.
    bool activities(ContactRecord& contact, std::vector<ActivitySpec>& acts) {
        // Dates as yyyymmdd text sort by time. The stable sort keeps activities of one day in
        // their given order, which their sequence numbers then record.
        std::stable_sort(acts.begin(), acts.end(), [](const ActivitySpec& a, const ActivitySpec& b) { return a.date < b.date; });
        std::map<std::string, uint8_t> sequences;
        // NO_FOLLOW_UP is the starting value that a candidate has to sort below, and it is what
        // gets stored if no follow-up is open.
        std::string follow_up = NO_FOLLOW_UP;
        for (const ActivitySpec& s : acts) {
            auto a = std::make_unique<ActivityRecord>();
            std::memset(a.get(), ' ', sizeof *a);
            std::memcpy(a->record_number, contact.record_number, kRecordIdSize);
            ::put_text(a->activity_date, s.date);
            // Counts from 0 within each date: two activities on 19940312 get 0 and 1.
            a->sequence = sequences[s.date]++;
            ::put_text(a->activity_code, s.code);
            ::put_text(a->follow_up_date, s.follow_up_date);
            ::put_text(a->follow_up_code, s.follow_up_code);
            a->amount = s.amount;
            ::put_text(a->account_rep, s.rep);
            ::put_text(a->completed_on, s.completed_on);
            ::put_text(a->completed_by, s.completed_by);
            std::memcpy(a->company_number, contact.company_number, kRecordIdSize);
            // The views point into s.notes and are used only for the call below, while the notes
            // still exist.
            std::vector<std::string_view> lines(s.notes.begin(), s.notes.end());
            pack_note_lines(*a, lines.data(), lines.size());
            const int16_t status = write_activity(activities_, *a);
            if (status != 0) {
                ctx_.fail("cannot write an activity of " + std::string(contact.record_number, 10) + ": status " +
                          std::to_string(status));
                return false;
            }
            // Because the activities are sorted, the first one sets this date and later ones leave
            // it, while the last date and code are overwritten each time and end with the latest.
            if (field_is_blank(contact.first_activity_date)) ::put_text(contact.first_activity_date, s.date);
            ::put_text(contact.last_activity_date, s.date);
            ::put_text(contact.last_activity_code, s.code);
            // Date and code joined compare by date first and by code on equal dates: "19940320LTR"
            // comes before "19940401CAL". The size test drops activities without a complete
            // follow-up.
            const std::string candidate = s.follow_up_date + s.follow_up_code;
            if (follow_up_open(*a) && candidate.size() == kFollowUpSize && candidate < follow_up) follow_up = candidate;
        }
        store_next_follow_up(contact, follow_up.c_str());
        return true;
    }

    const YAML::Node& description_;
    const DatabaseDirs& db_;
    BuildContext& ctx_;
    std::vector<DictField> contact_fields_, company_fields_;
    // Start at the fixed lengths; the constructor replaces them once the dictionary fields are
    // read.
    uint16_t contact_length_ = kContactFixedLength, company_length_ = kCompanyFixedLength;
    // File handles, 0 while not open.
    int contacts_ = 0, companies_ = 0, activities_ = 0;
    // The highest numbers used so far, raised by listed records and counted up by generated ones.
    long last_contact_ = 0, last_company_ = 0;
    // Owns the written companies, keyed by padded id.
    std::map<std::string, std::unique_ptr<CompanyRecord>> companies_by_number_;
};

}  // namespace

// Does nothing without one of the three sections. The writer is local, so its files are closed on
// every way out.
void write_records(const YAML::Node& description, BuildContext& ctx) {
    if (!description["companies"] && !description["contacts"] && !description["generated_office"]) return;
    const DatabaseDirs* db = database_named(ctx, "");
    if (!db) {
        ctx.fail("contacts and companies need a database");
        return;
    }
    RecordWriter writer(description, *db, ctx);
    // The constructor reads the dictionary and may report errors; the files are opened only if
    // there are none.
    if (!ctx.errors.empty() || !writer.open()) return;
    writer.listed();
    if (ctx.errors.empty()) writer.generated();
}

}  // namespace sampledb
