// The "forms" section (screen forms of CONTROL.SYS) and the "codes_sys"
// section (the fixed lists of CODES.SYS, the tests among them), both in
// the installation directory.
//
//   forms:
//     - id: OPFM41                       # 6 characters, the key
//       keys:                            # F1 to F10: [label, help id]
//         F1: [Help, FK-141]
//       text:                            # background, each piece placed
//         - {row: 5, column: 24, text: "Select Records by Hand"}
//       fields:
//         - name: Task list              # 15 characters: list and window title
//           help: FL-158
//           row: 7
//           column: 13
//           type: A                      # a letter of "aAcCLZSN$%DPITi", or 15, 16, 92
//           record: 1                    # which of the four record buffers
//           offset: 2                    # of the value in that buffer
//           length: 10
//           width: 10                    # default: length; for a number its decimals (default 0)
//           lines: 1
//           access: 0                    # 0 shown, 1 edited, 2 edited without echo
//           default: "~~~~~~~~"          # text, or a number for types S N $ % i
//           check: code                  # none, code, list or range
//           returns: true                # edit_form returns after this field
//           code: {file: P3.DAT, prefix: "3", offset: 12, length: 20, column: 40, row: 7}
//           list: ",Y,N,"
//           range: [0, 100]
//
//   codes_sys:                           # list prefix: [[code, description], ...]
//     "2": [[PM, "Begins with"], [EQ, "Equal to"]]
//   Key = prefix + code; the description stands at offset 13, as wide as the
//   lettered list shows it for that prefix.
#include <cstring>
#include <string>
#include <vector>

#include "lib/dictionary/field_types.h"
#include "lib/files/file_table.h"
#include "lib/forms/form_layout.h"
#include "lib/picklist/pick_list.h"
#include "platform/video/cp437.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

// Opens each background piece: this byte, then the column, the row and the characters. A text at
// row 5, column 24 is stored as 27, 24, 5 and its characters, so the column comes first although
// the description names the row first.
constexpr unsigned char kPositionByte = 27;
constexpr size_t kCodesKeyBytes = 11;
// Two bytes of record length and the 11 key bytes come first, which puts the description at 13.
constexpr size_t kCodesDescriptionAt = 13;
constexpr size_t kCodesRecordMax = 256;

struct BaseKind {
    const char* name;
    uint8_t kind;
};
// The base kinds only. put_field adds kKindReturn on top, so a stored validation byte need not
// equal one of these values.
constexpr BaseKind kCheckKinds[] = {{"none", kCheckNone}, {"code", kCheckCode}, {"list", kCheckList}, {"range", kCheckRange}};

// Copies the value's bytes as they lie in memory, so T has to be a plain type whose layout and
// byte order are those of the file.
template <typename T>
void append(std::vector<unsigned char>& out, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Adds exactly `width` bytes with no terminator: longer text is cut, shorter text gets blanks at
// its end.
void append_padded(std::vector<unsigned char>& out, const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    out.insert(out.end(), s.begin(), s.end());
}

// The type code of a field: a dictionary letter or a number.
int field_type(const YAML::Node& f) {
    const std::string t = text(f, "type", "A");
    // A single character is tried as a letter first, and only if no type has it as its letter is
    // it read as a number. "15" has two characters and goes straight to the number; anything else
    // gives -1, which put_field refuses.
    if (t.size() == 1) {
        const int byLetter = field_type_of_letter(t[0]);
        if (byLetter >= 0) return byLetter;
    }
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) return std::stoi(t);
    return -1;
}

// These types have their default stored in machine form instead of characters, and their width
// byte means decimals. put_default and put_field both depend on this one list.
bool is_number_type(int type) {
    return type == kInteger || type == kNumeric || type == kDollar || type == kPercent || type == kTinyInteger;
}

// The default in its stored form, `length` bytes (a number needs the room
// of its machine form).
bool put_default(std::vector<unsigned char>& out, const YAML::Node& f, int type, size_t length, BuildContext& ctx,
                 const std::string& what) {
    const YAML::Node d = f["default"];
    // The text is converted before it is cut, so `length` counts CP437 bytes, one per character.
    // With a length of 10, "~~~~~~~~" is stored as eight tildes and two blanks.
    if (!is_number_type(type)) {
        append_padded(out, utf8_to_cp437(d.as<std::string>()), length);
        return true;
    }
    std::vector<unsigned char> bytes;
    // An integer takes 2 bytes, a tiny integer 1, and the other number types an 8-byte real.
    if (type == kInteger) append(bytes, static_cast<int16_t>(d.as<long>()));
    else if (type == kTinyInteger) append(bytes, static_cast<uint8_t>(d.as<long>()));
    else append(bytes, d.as<double>());
    // Text can be cut to its length, but a number missing some of its bytes would be another
    // value. A type N default with length 7 therefore fails and asks for 8.
    if (bytes.size() > length) {
        ctx.fail(what + ": a number default needs a length of at least " + std::to_string(bytes.size()));
        return false;
    }
    // The value stays at the front and zeros fill the rest: a tiny integer with length 3 is its
    // one byte and two zeros.
    bytes.resize(length, 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

// Adds the data that belongs to the kind of check, and nothing for "none". `base` must come
// without the kKindReturn addition, because the kinds are compared for equality.
bool put_validation(std::vector<unsigned char>& out, const YAML::Node& f, uint8_t base, BuildContext& ctx,
                    const std::string& what) {
    if (base == kCheckCode) {
        const YAML::Node c = f["code"];
        if (!c) {
            ctx.fail(what + ": a coded field needs its code: {file, prefix, ...}");
            return false;
        }
        ListDescriptor d = make_list_descriptor(text(c, "file", "P3.DAT").c_str(), text(c, "prefix").c_str(),
                                                static_cast<uint16_t>(number(c, "offset", 12)),
                                                static_cast<uint8_t>(number(c, "length", 20)));
        d.description_column = static_cast<uint8_t>(number(c, "column"));
        d.description_row = static_cast<uint8_t>(number(c, "row"));
        append(out, d);
    } else if (base == kCheckList) {
        const std::string list = text(f, "list");
        // The size test comes first because front() and back() need a character to look at. It
        // also refuses a lone ",", which would otherwise match itself as both first and last
        // separator.
        if (list.size() < 2 || list.back() != list.front()) {
            ctx.fail(what + ": a list starts and ends with its separator, such as \",Y,N,\"");
            return false;
        }
        // The closing zero byte marks the end, since no count is stored: ",Y,N," takes six bytes.
        out.insert(out.end(), list.begin(), list.end());
        out.push_back(0);
    } else if (base == kCheckRange) {
        const YAML::Node r = f["range"];
        if (!r || !r.IsSequence() || r.size() != 2) {
            ctx.fail(what + ": a range is [minimum, maximum]");
            return false;
        }
        const RangeData range{r[0].as<double>(), r[1].as<double>()};
        append(out, range);
    }
    return true;
}

// Builds the field in a buffer of its own and adds it to `out` only when complete, so a refused
// field leaves `out` as it was.
bool put_field(std::vector<unsigned char>& out, const YAML::Node& f, BuildContext& ctx, const std::string& form_id) {
    const std::string what = "form " + form_id + " field " + text(f, "name");
    const int type = field_type(f);
    // The type is stored in one byte; the lower bound catches the -1 of field_type.
    if (type < 0 || type > 255) {
        ctx.fail(what + ": unknown type " + text(f, "type"));
        return false;
    }
    // 0xFF stands for "no name matched", so no entry of kCheckKinds may use that value.
    uint8_t base = 0xFF;
    for (const BaseKind& k : kCheckKinds)
        if (text(f, "check", "none") == k.name) base = k.kind;
    if (base == 0xFF) {
        ctx.fail(what + ": check is none, code, list or range");
        return false;
    }
    FormField entry{};
    put_text(entry.name, sizeof entry.name, text(f, "name"));
    put_text(entry.help_id, sizeof entry.help_id, text(f, "help"));
    entry.row = static_cast<uint8_t>(number(f, "row"));
    entry.column = static_cast<uint8_t>(number(f, "column"));
    entry.type = static_cast<uint8_t>(type);
    entry.record_number = static_cast<uint8_t>(number(f, "record"));
    entry.length = static_cast<uint8_t>(number(f, "length", 1));
    // For a number the width byte holds decimals, hence 0 when absent. A text field of length 10
    // gets width 10.
    entry.width = static_cast<uint8_t>(number(f, "width", is_number_type(type) ? 0 : entry.length));
    entry.validation = static_cast<uint8_t>(base + (f["returns"] && f["returns"].as<bool>() ? kKindReturn : 0));
    entry.line_count = static_cast<uint8_t>(number(f, "lines", 1));
    entry.default_flag = f["default"] ? 1 : 0;
    entry.access = static_cast<uint8_t>(number(f, "access", kAccessEdited));
    entry.value_offset = static_cast<uint16_t>(number(f, "offset"));
    // Rows, columns and record numbers count from 0: row 24 is the 25th line and column 79 the
    // 80th.
    if (entry.record_number >= kFormRecords || entry.row > 24 || entry.column > 79 || entry.access > kAccessHidden) {
        ctx.fail(what + ": record 0 to 3, row 0 to 24, column 0 to 79, access 0 to 2");
        return false;
    }
    // The order is fixed: the entry, then the default if default_flag is set, then the data of the
    // check.
    std::vector<unsigned char> bytes;
    append(bytes, entry);
    if (entry.default_flag && !put_default(bytes, f, type, entry.length, ctx, what)) return false;
    if (!put_validation(bytes, f, base, ctx, what)) return false;
    // The size is known only now, so it overwrites the first two bytes of the entry. It counts the
    // default and check data too: with the list ",Y,N," and no default it is sizeof(FormField) +
    // 6.
    const uint16_t size = static_cast<uint16_t>(bytes.size());
    std::memcpy(bytes.data(), &size, sizeof size);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace

// The whole form record; empty after an error.
std::vector<unsigned char> build_form(const YAML::Node& form, BuildContext& ctx) {
    // The record is the header, the background pieces closed by a zero byte, then the fields. The
    // header's offsets and sizes are filled in last, when the other parts are in place.
    const std::string id = text(form, "id");
    std::vector<unsigned char> record(kFormHeaderBytes, 0);
    auto* def = reinterpret_cast<FormDefinition*>(record.data());
    // Keys the description leaves out keep blank labels and help ids, not the zeros the record
    // starts with.
    std::memset(def->key_labels, ' ', sizeof def->key_labels);
    std::memset(def->help_ids, ' ', sizeof def->help_ids);
    put_text(def->form_id, sizeof def->form_id, id);
    if (const YAML::Node keys = form["keys"]) {
        for (const auto& kv : keys) {
            const std::string name = kv.first.as<std::string>();
            // "F10" gives 10, stored at index 9. A name without the F, or with no number after it,
            // gives 0 and is refused below.
            const int n = name.size() >= 2 && name[0] == 'F' ? std::atoi(name.c_str() + 1) : 0;
            if (n < 1 || n > kFormKeys || !kv.second.IsSequence() || kv.second.size() < 1) {
                ctx.fail("form " + id + ": keys are F1 to F10: [label, help id]");
                return {};
            }
            def = reinterpret_cast<FormDefinition*>(record.data());
            put_text(def->key_labels[n - 1], kFormLabelWidth, kv.second[0].as<std::string>());
            if (kv.second.size() > 1) put_text(def->help_ids[n - 1], kFormHelpIdWidth, kv.second[1].as<std::string>());
        }
    }
    for (const YAML::Node& piece : form["text"]) {
        record.push_back(kPositionByte);
        record.push_back(static_cast<unsigned char>(number(piece, "column")));
        record.push_back(static_cast<unsigned char>(number(piece, "row")));
        const std::string t = utf8_to_cp437(text(piece, "text"));
        record.insert(record.end(), t.begin(), t.end());
    }
    // Written even when there is no text, so the fields start at offset 1 at the earliest.
    record.push_back(0);
    // Counted from the end of the header, not from the start of the record. One piece of 22
    // characters takes 3 + 22 bytes, and with the closing zero the first field is at 26.
    const size_t first = record.size() - kFormHeaderBytes;
    size_t count = 0;
    for (const YAML::Node& f : form["fields"]) {
        if (!put_field(record, f, ctx, id)) return {};
        ++count;
    }
    // The byte limit applies to the whole record, header included.
    if (count > static_cast<size_t>(kMaxFormFields) || record.size() > kFormBlockBytes) {
        ctx.fail("form " + id + ": at most 100 fields and 4232 bytes");
        return {};
    }
    // The pushes and inserts above may have moved the vector's storage, so the pointer has to be
    // taken again before the header is written.
    def = reinterpret_cast<FormDefinition*>(record.data());
    def->length = static_cast<uint16_t>(record.size());
    def->first_field_offset = static_cast<uint16_t>(first);
    def->fields_size = static_cast<uint16_t>(record.size() - kFormHeaderBytes - first);
    return record;
}

namespace {

}  // namespace

// Stops at the first form that fails; forms already put stay in the file. Errors inside the loop
// break instead of returning, so that the close at the end is reached.
void write_forms(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node forms = description["forms"];
    if (!forms) return;
    if (!forms.IsSequence()) {
        ctx.fail("forms: a list of forms");
        return;
    }
    const int handle = ctx.open("CONTROL.SYS");
    if (!handle) return;
    for (const YAML::Node& form : forms) {
        const std::string id = text(form, "id");
        if (id.empty() || id.size() > 6) {
            ctx.fail("forms: each form has an id of 1 to 6 characters");
            break;
        }
        const std::vector<unsigned char> record = build_form(form, ctx);
        // A finished form holds at least its header, so an empty record can only mean an error,
        // which build_form has already reported.
        if (record.empty()) break;
        std::string key = id;
        // Keys are six bytes wide, so a shorter id is filled with blanks: "MENU" becomes "MENU"
        // and two blanks.
        key.resize(6, ' ');
        if (!ctx.put(handle, key, record.data(), record.size(), "form " + id)) break;
    }
    close_file(handle);
}

void write_codes_sys(const YAML::Node& description, BuildContext& ctx) {
    const YAML::Node lists = description["codes_sys"];
    if (!lists) return;
    if (!lists.IsMap()) {
        ctx.fail("codes_sys: a map of list prefix: [[code, description], ...]");
        return;
    }
    const int handle = ctx.open("CODES.SYS");
    if (!handle) return;
    for (const auto& list : lists) {
        const std::string prefix = list.first.as<std::string>();
        // Made only to ask for the description width of this prefix; the descriptor itself is not
        // written.
        const ListDescriptor d = make_list_descriptor("CODES.SYS", prefix.c_str(), kCodesDescriptionAt, 0);
        const size_t width = static_cast<size_t>(list_description_width(d));
        for (const YAML::Node& entry : list.second) {
            const std::string key = prefix + entry[0].as<std::string>();
            // Prefix and code share the 11 key bytes: "2" and "PM" make "2PM". A longer key would
            // run into the description at 13.
            if (key.size() > kCodesKeyBytes || !entry.IsSequence() || entry.size() < 2) {
                ctx.fail("codes_sys " + prefix + ": [code, description] with prefix and code of at most 11");
                close_file(handle);
                return;
            }
            // With a width of 20 the record has 33 bytes, and its length word counts all of them,
            // itself included.
            std::vector<unsigned char> record(std::min(kCodesRecordMax, kCodesDescriptionAt + width), ' ');
            const uint16_t length = static_cast<uint16_t>(record.size());
            std::memcpy(record.data(), &length, 2);
            // The unused key bytes are zeros, while the description is filled with blanks: "2PM"
            // is followed by eight zeros. The key handed to put is the bare one, without this
            // filling.
            std::memset(record.data() + 2, 0, kCodesKeyBytes);
            std::memcpy(record.data() + 2, key.data(), key.size());
            const std::string text_437 = utf8_to_cp437(entry[1].as<std::string>());
            std::memcpy(record.data() + kCodesDescriptionAt, text_437.data(), std::min(text_437.size(), width));
            if (!ctx.put(handle, key, record.data(), record.size(), "CODES.SYS " + key)) {
                close_file(handle);
                return;
            }
        }
    }
    close_file(handle);
}

}  // namespace sampledb
