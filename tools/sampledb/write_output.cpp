// The "printers", "page_forms", "printer_choices", "port_defaults",
// "printer_translation" and "email" sections: PARM.SYS printer, form and
// output-choice records, printer.drv, and EMAIL.SYS's header, people and
// groups.
//
//   printers:
//     - code: LASER
//       description: "Office laser"
//       type: "1"                        # '1': check the status first
//       strings: {0: "\f", 1: "\r\n", 5: {hex: "1b45"}}   # numbered 0-25
//   page_forms:
//     - {code: LETTER, description: "Letterhead", labels_across: 1,
//        lines_per_page: 66, width: 80, single_sheets: Y, check_form: N}
//   printer_choices:                     # a user's saved choice per kind
//     - user: ANN
//       kinds: {0: {destination: "1", printer: LASER}, 1: {destination: F, file: "LABELS.TXT"}}
//   port_defaults: [1, 2]                # the "x1", "x2" records: fill in
//                                        # the port's default printer code
//   printer_translation: {130: 101}      # character: printer code
//   email:
//     header: {recipients: [ANN], subject: "Weekly report", lines: ["..."]}
//     people: [{id: ANN, name: "Ann Marsh", address: "ann@harbourside.example"}]
//     groups: [{id: SALES, name: "Sales team", members: [ANN, BOB]}]
//
// Strings in control strings stand for their bytes (code points below
// 256); names and texts are UTF-8 and stored as code page 437.
#include <cstdio>
#include <cstring>

#include "lib/files/file_table.h"
#include "lib/mail/mail_records.h"
#include "lib/records/output_records.h"
#include "platform/video/cp437.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

// Turns the output and mail sections of a parsed description into binary records and one text
// file. write_output runs three stages in turn, PARM.SYS, printer.drv and EMAIL.SYS, and the last
// two start only while ctx.errors is empty. In the stages that write records, a function fills a
// structure and hands it with its key to ctx.put, whose result says whether to go on. The first
// false result skips the remaining records of that stage, but the handle is still closed. Names
// and descriptive texts pass through cp437 first; codes, ids and control strings do not.
std::string cp437(const std::string& utf8) { return utf8_to_cp437(utf8); }

// A control string's bytes: text (code points below 256) or {hex: "..."}.
bool control_bytes(const YAML::Node& v, std::string* out, BuildContext& ctx) {
    // Byte values are kept as given, with no code page conversion: "\f" becomes the single byte
    // 0x0C, and {hex: "1b45"} becomes 0x1B 0x45.
    out->clear();
    if (v.IsMap()) {
        const std::string hex = text(v, "hex");
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out->push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    } else {
        const std::string t = v.as<std::string>();
        for (size_t i = 0; i < t.size();) {
            char32_t cp = 0;
            const int n = decode_utf8(std::string_view(t).substr(i), &cp);
            // A count of zero or less would leave i where it is, so it must end the loop. A code
            // point such as U+20AC decodes well but has no one-byte form and is refused too.
            if (n <= 0 || cp > 255) {
                ctx.fail("printers: a control string byte must be below 256");
                return false;
            }
            out->push_back(static_cast<char>(cp));
            i += static_cast<size_t>(n);
        }
    }
    // The caller copies the result into a fixed slot with no check of its own, so the limit has to
    // hold here.
    if (out->size() > kControlStringSize) {
        ctx.fail("printers: a control string holds at most 30 bytes");
        return false;
    }
    return true;
}

// Builds a key of exactly seven characters: the letter, at most six characters of the code, then
// blanks. LASER gives the letter, LASER and one blank; a longer code is cut after its sixth
// character.
std::string parm_key(char letter, const std::string& code) {
    std::string key(1, letter);
    key += code.substr(0, 6);
    key.resize(7, ' ');
    return key;
}

bool write_printer(int handle, const YAML::Node& p, BuildContext& ctx) {
    PrinterRecord r;
    // Zeros fill the strings that are not listed and the rest of each slot behind a shorter
    // string.
    std::memset(&r, 0, sizeof r);
    r.length = sizeof r;
    const std::string key = parm_key(kPrinterKeyLetter, text(p, "code"));
    std::memcpy(r.key, key.data(), sizeof r.key);
    put_text(r.description, sizeof r.description, cp437(text(p, "description")));
    r.printer_type = text(p, "type", " ")[0];
    for (const auto& kv : p["strings"]) {
        const int n = kv.first.as<int>();
        std::string bytes;
        // The number indexes control_strings directly, so it is checked before anything is copied.
        if (n < 0 || n >= kControlStrings) {
            ctx.fail("printers: control strings are numbered 0 to 25");
            return false;
        }
        if (!control_bytes(kv.second, &bytes, ctx)) return false;
        std::memcpy(r.control_strings[n], bytes.data(), bytes.size());
    }
    return ctx.put(handle, key, &r, "PARM.SYS printer " + text(p, "code"));
}

bool write_form(int handle, const YAML::Node& f, BuildContext& ctx) {
    FormRecord r;
    std::memset(&r, 0, sizeof r);
    r.length = sizeof r;
    const std::string key = parm_key(kFormKeyLetter, text(f, "code"));
    std::memcpy(r.key, key.data(), sizeof r.key);
    put_text(r.description, sizeof r.description, cp437(text(f, "description")));
    r.labels_across = static_cast<int16_t>(number(f, "labels_across", 1));
    r.lines_per_page = static_cast<int16_t>(number(f, "lines_per_page", 66));
    r.width = static_cast<int16_t>(number(f, "width", 80));
    r.single_sheets = text(f, "single_sheets", "Y")[0];
    r.check_form = text(f, "check_form", "N")[0];
    return ctx.put(handle, key, &r, "PARM.SYS form " + text(f, "code"));
}

bool write_choice(int handle, const YAML::Node& c, BuildContext& ctx) {
    PrinterChoiceRecord r;
    std::memset(&r, 0, sizeof r);
    r.length = sizeof r;
    // The user code is cut or padded to three characters after the "p", and the fixed "xxx"
    // completes the seven: ANN gives "pANNxxx", and AB gives "pAB xxx".
    std::string key = "p" + text(c, "user");
    key.resize(4, ' ');
    key += "xxx";
    std::memcpy(r.key, key.data(), sizeof r.key);
    for (const auto& kv : c["kinds"]) {
        const int k = kv.first.as<int>();
        if (k < 0 || k >= kOutputKinds) {
            ctx.fail("printer_choices: kinds are numbered 0 to 29");
            return false;
        }
        // The choice is built in a full OutputSettings, and only its first kOutputChoiceSize bytes
        // go into the record's slot. Kinds that are not listed keep the zeros of the record.
        OutputSettings choice;
        std::memset(&choice, 0, sizeof choice);
        choice.destination = text(kv.second, "destination", " ")[0];
        put_text(choice.printer_code, 6, text(kv.second, "printer"));
        put_text(choice.file_name, sizeof choice.file_name, text(kv.second, "file"));
        std::memcpy(r.choices[k], &choice, kOutputChoiceSize);
    }
    return ctx.put(handle, key, &r, "PARM.SYS printer choices of " + text(c, "user"));
}

bool write_port_default(int handle, const YAML::Node& port, BuildContext& ctx) {
    unsigned char r[64] = {};
    // The length word is 64: its low byte is set here and its high byte is already zero. The key
    // follows at offset 2, so port 1 puts "x1" there and leaves the other bytes zero.
    r[0] = sizeof r;
    const std::string key = "x" + port.as<std::string>().substr(0, 1);   // zero-padded like every short key
    std::memcpy(r + 2, key.data(), key.size());
    return ctx.put(handle, key, r, "PARM.SYS port default " + key);
}

void write_parm_records(const YAML::Node& d, BuildContext& ctx) {
    // Without any of these sections PARM.SYS is not even opened.
    if (!d["printers"] && !d["page_forms"] && !d["printer_choices"] && !d["port_defaults"]) return;
    const int handle = ctx.open("PARM.SYS");
    if (handle == 0) return;
    // Once ok is false the && skips every further write, while the loops run out and close_file is
    // still reached.
    bool ok = true;
    for (const YAML::Node& p : d["printers"]) ok = ok && write_printer(handle, p, ctx);
    for (const YAML::Node& f : d["page_forms"]) ok = ok && write_form(handle, f, ctx);
    for (const YAML::Node& c : d["printer_choices"]) ok = ok && write_choice(handle, c, ctx);
    for (const YAML::Node& p : d["port_defaults"]) ok = ok && write_port_default(handle, p, ctx);
    close_file(handle);
}

void write_translation(const YAML::Node& d, BuildContext& ctx) {
    const YAML::Node t = d["printer_translation"];
    if (!t) return;
    // The whole text is collected before the file is opened, so a bad entry leaves an existing
    // printer.drv as it was.
    std::string out;
    for (const auto& kv : t) {
        const int ch = kv.first.as<int>(), code = kv.second.as<int>();
        if (ch < 1 || ch > 255 || code < 0 || code > 255) {
            ctx.fail("printer_translation: characters and codes are 1 to 255");
            return;
        }
        // The character is written as a raw byte and its code as decimal digits: {130: 101} gives
        // byte 0x82 followed by "=101" and a line end.
        out += static_cast<char>(ch);
        out += "=" + std::to_string(code) + "\r\n";
    }
    // Binary mode keeps the explicit CR LF from being expanded again on Windows.
    std::FILE* f = std::fopen((ctx.root + "/printer.drv").c_str(), "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size()) ctx.fail("cannot write printer.drv");
    if (f != nullptr) std::fclose(f);
}

bool write_mail_header(int handle, const YAML::Node& h, BuildContext& ctx) {
    MailHeaderRecord r = blank_mail_header();
    const YAML::Node to = h["recipients"];
    // Recipients beyond kMailRecipients are dropped without an error, and so are surplus message
    // lines below. The test of the node comes first because a header may have no such list.
    for (size_t i = 0; to && i < to.size() && i < kMailRecipients; ++i)
        put_text(r.recipients[i], kMailIdSize, to[i].as<std::string>());
    put_text(r.subject, sizeof r.subject, cp437(text(h, "subject")));
    const YAML::Node lines = h["lines"];
    for (size_t i = 0; lines && i < lines.size() && i < kMailMessageLines; ++i)
        put_text(r.message_lines[i], kMailLineSize, cp437(lines[i].as<std::string>()));
    return ctx.put(handle, kMailHeaderKey, &r, "EMAIL.SYS header");
}

bool write_address(int handle, const YAML::Node& a, bool group, BuildContext& ctx) {
    MailAddressRecord r;
    // Blanks rather than zeros are the empty value here, so unused member slots stay blank.
    std::memset(&r, ' ', sizeof r);
    r.length = sizeof r;
    r.kind = kMailAddressLetter;
    put_text(r.id, sizeof r.id, text(a, "id"));
    put_text(r.name, sizeof r.name, cp437(text(a, "name")));
    put_text(r.address, sizeof r.address, text(a, "address"));
    r.is_group = group ? 'Y' : 'N';
    const YAML::Node members = a["members"];
    // Unlike the header's lists, a group that is too long is an error and nothing of it is
    // written.
    if (members && members.size() > static_cast<size_t>(kGroupMembers)) {
        ctx.fail("email: a group holds at most 20 members");
        return false;
    }
    for (size_t i = 0; members && i < members.size(); ++i)
        put_text(r.members[i], kMailIdSize, members[i].as<std::string>());
    // The key takes the id from the record at its full stored width, so the two agree even where
    // put_text changed the given text.
    const std::string key = "U" + std::string(r.id, sizeof r.id);
    return ctx.put(handle, key, &r, "EMAIL.SYS entry " + text(a, "id"));
}

void write_email(const YAML::Node& d, BuildContext& ctx) {
    const YAML::Node e = d["email"];
    if (!e) return;
    const int handle = ctx.open("EMAIL.SYS");
    if (handle == 0) return;
    // A missing header counts as success, so people and groups can be written without one.
    bool ok = !e["header"] || write_mail_header(handle, e["header"], ctx);
    for (const YAML::Node& p : e["people"]) ok = ok && write_address(handle, p, false, ctx);
    for (const YAML::Node& g : e["groups"]) ok = ok && write_address(handle, g, true, ctx);
    close_file(handle);
}

}  // namespace

void write_output(const YAML::Node& d, BuildContext& ctx) {
    write_parm_records(d, ctx);
    if (ctx.errors.empty()) write_translation(d, ctx);
    if (ctx.errors.empty()) write_email(d, ctx);
}

}  // namespace sampledb
