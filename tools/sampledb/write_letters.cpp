// The "letters" and "fax" sections: letter headers in P5.DAT with their
// pages in P6.DAT (of a database's definitions directory), and the fax
// settings record "*FAX   " of PARM.SYS.
//
//   letters:
//     - code: INTRO1
//       database: DEMO            # default: the first database
//       title: "Introduction"
//       form: LETTER              # PARM.SYS page form
//       margins: [8, 73]          # left and right (default 8, 73)
//       address_title: Y          # Y: the address keeps field 37
//       next: [FOLL01, 3]         # the next letter of the sequence and its days
//       amount: 25.0              # copied into the letter-sent activity
//       word_processor: ""        # 1-5: a document of an outside word processor
//       document: ""              # its path
//       checked_out: [N, ""]      # flag and holder
//       pages:                    # in chain order, numbered 1 on unless given
//         - lines: ["[4]", "[5]", "", "Dear [36]:"]
//         - {number: 7, lines: ["...", "[end]"], next: 9}   # next: a damaged chain
//   fax:
//     commands: ["faxsend [doc] [fax] [name]"]   # up to 6 lines of 50
//     printer: FAXPRT
//     program: {name: faxsend, script: "#!/bin/sh\n..."}   # written beside
//                                # the control files, executable (a stand-in
//                                # fax program for the demo and the tests)
//
// Lines are stored as the letter editor stores them: trailing blanks
// removed, each ended by a zero byte; texts are UTF-8, stored as code page 437.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "letters/letter_records.h"
#include "lib/files/file_table.h"
#include "platform/video/cp437.h"
#include "tools/sampledb/dictionary_fields.h"
#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

std::string key_text(const void* record, size_t length) {
    return std::string(static_cast<const char*>(record) + 2, length);
}

std::string stored_line(const std::string& utf8) {
    std::string line = utf8_to_cp437(utf8);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool write_page(int handle, const LetterDefinition& letter, const YAML::Node& page, int number, int previous,
                int next, BuildContext& ctx) {
    LetterPage p;
    std::memset(&p, 0, sizeof p);
    const KeyText key = letter_page_key(&letter.kind, number);
    std::memcpy(p.key, key.c_str(), sizeof p.key);
    p.previous_page = static_cast<int16_t>(previous);
    p.next_page = static_cast<int16_t>(next);
    size_t at = 0;
    for (const YAML::Node& l : page["lines"]) {
        const std::string line = stored_line(l.as<std::string>());
        if (line.size() > kLetterLineLimit || at + line.size() + 1 > kLetterPageTextEnd - 15) {
            ctx.fail("letter " + std::string(letter.code, 6) + ": a line holds at most 132 characters, a page 13285 bytes");
            return false;
        }
        std::memcpy(p.text + at, line.data(), line.size());
        at += line.size() + 1;
    }
    p.length = static_cast<uint16_t>(15 + at);
    return ctx.put(handle, key_text(&p, sizeof p.key), &p, "letter page " + std::string(p.key, sizeof p.key));
}

// A replaced letter's pages that the new one does not have.
void delete_other_pages(const std::string& dir, const LetterDefinition& letter, const std::vector<int>& kept,
                        BuildContext& ctx) {
    const int texts = ctx.open(BuildContext::join(dir, "P6.DAT"));
    if (texts == 0) return;
    for (int n = 1; n <= kLastLetterPage; ++n) {
        if (std::find(kept.begin(), kept.end(), n) != kept.end()) continue;
        const KeyText key = letter_page_key(&letter.kind, n);
        const int16_t st = delete_record(texts, key.c_str());
        if (st != 0 && st != recman::kKeyNotFound) {
            ctx.fail("cannot delete letter page " + std::string(key.c_str()) + ": status " + std::to_string(st));
            break;
        }
    }
    close_file(texts);
}

std::string letter_key(const std::string& code) {
    std::string k = "L" + code.substr(0, 6);
    k.resize(kLetterKeyLength, ' ');
    return k;
}

}  // namespace

bool letter_header(const YAML::Node& l, BuildContext& ctx, StoredHeader* out) {
    const std::string code = text(l, "code");
    const DatabaseDirs* db = database_named(ctx, text(l, "database"));
    if (code.empty() || code.size() > 6 || db == nullptr) {
        ctx.fail(db == nullptr ? "letters: letter " + code + " names no database of " + ctx.root
                               : "a letter needs a code of 1 to 6 characters");
        return false;
    }
    out->what = "letter " + code;
    out->file = BuildContext::join(db->definitions_dir, "P5.DAT");
    out->key = letter_key(code);
    return true;
}

namespace {

void write_letter(const YAML::Node& l, BuildContext& ctx) {
    const std::string code = text(l, "code");
    if (code.empty() || code.size() > 6) {
        ctx.fail("a letter needs a code of 1 to 6 characters");
        return;
    }
    const DatabaseDirs* db = database_named(ctx, text(l, "database"));
    const std::string dir = db ? db->definitions_dir : std::string();
    LetterDefinition letter;
    std::memset(&letter, 0, sizeof letter);
    letter.length = sizeof letter;
    letter.kind = 'L';
    put_text(letter.code, sizeof letter.code, code);
    put_text(letter.title, sizeof letter.title, utf8_to_cp437(text(l, "title")));
    put_text(letter.form_code, sizeof letter.form_code, text(l, "form"));
    const YAML::Node margins = l["margins"];
    letter.left_margin = static_cast<int16_t>(margins && margins.size() > 0 ? margins[0].as<int>() : 8);
    letter.right_margin = static_cast<int16_t>(margins && margins.size() > 1 ? margins[1].as<int>() : 73);
    letter.address_title = text(l, "address_title", "N")[0];
    const YAML::Node next = l["next"];
    put_text(letter.next_letter, sizeof letter.next_letter, next && next.size() > 0 ? next[0].as<std::string>() : "");
    letter.days_to_next = static_cast<int16_t>(next && next.size() > 1 ? next[1].as<int>() : 0);
    letter.word_processor_kind = text(l, "word_processor", " ")[0];
    const std::string document = text(l, "document");
    std::memcpy(letter.document, document.data(), std::min(document.size(), sizeof letter.document - 1));
    letter.amount = l["amount"] ? l["amount"].as<double>() : 0.0;
    const YAML::Node out = l["checked_out"];
    letter.checked_out = out && out.size() > 0 ? out[0].as<std::string>("N")[0] : 'N';
    put_text(letter.holder, sizeof letter.holder, out && out.size() > 1 ? out[1].as<std::string>() : "");

    const YAML::Node pages = l["pages"];
    std::vector<int> numbers;
    for (size_t i = 0; pages && i < pages.size(); ++i) {
        const int n = static_cast<int>(number(pages[i], "number", static_cast<long>(i) + 1));
        if (n < 1 || n > kLastLetterPage) {
            ctx.fail("letter " + code + ": pages are numbered 1 to 99");
            return;
        }
        numbers.push_back(n);
    }
    letter.first_page = static_cast<int16_t>(numbers.empty() ? 0 : numbers.front());
    letter.last_page = static_cast<int16_t>(numbers.empty() ? 0 : numbers.back());
    if (l["first_page"]) letter.first_page = static_cast<int16_t>(number(l, "first_page"));

    // The pages first: a station that finds the header finds its text.
    if (!numbers.empty() || ctx.adding) {
        const int texts = ctx.open(BuildContext::join(dir, "P6.DAT"));
        if (texts == 0) return;
        for (size_t i = 0; i < numbers.size() && ctx.errors.empty(); ++i) {
            const int previous = i > 0 ? numbers[i - 1] : 0;
            const int following = static_cast<int>(number(pages[i], "next", i + 1 < numbers.size() ? numbers[i + 1] : 0));
            write_page(texts, letter, pages[i], numbers[i], previous, following, ctx);
        }
        close_file(texts);
    }
    if (!ctx.errors.empty()) return;
    const int headers = ctx.open(BuildContext::join(dir, "P5.DAT"));
    if (headers == 0) return;
    ctx.put(headers, key_text(&letter, kLetterKeyLength), &letter, "letter " + code);
    close_file(headers);
    if (ctx.adding && ctx.errors.empty()) delete_other_pages(dir, letter, numbers, ctx);
}

void write_fax_settings(const YAML::Node& f, BuildContext& ctx) {
    FaxSettings r;
    std::memset(&r, 0, sizeof r);
    r.length = sizeof r;
    std::memcpy(r.key, kFaxSettingsKey, sizeof r.key);
    std::memset(r.command_lines, ' ', sizeof r.command_lines);
    const YAML::Node commands = f["commands"];
    if (commands && commands.size() > static_cast<size_t>(kFaxCommandLines)) {
        ctx.fail("fax: at most 6 command lines");
        return;
    }
    for (size_t i = 0; commands && i < commands.size(); ++i) {
        const std::string line = commands[i].as<std::string>();
        if (line.size() > kFaxCommandWidth) {
            ctx.fail("fax: a command line holds at most 50 characters");
            return;
        }
        put_text(r.command_lines[i], kFaxCommandWidth, line);
    }
    put_text(r.printer_code, sizeof r.printer_code, text(f, "printer"));
    const int handle = ctx.open("PARM.SYS");
    if (handle == 0) return;
    ctx.put(handle, kFaxSettingsKey, &r, "PARM.SYS fax settings");
    close_file(handle);
}

void write_fax_program(const YAML::Node& p, BuildContext& ctx) {
    const std::string name = text(p, "name");
    if (name.empty() || name.find('/') != std::string::npos) {
        ctx.fail("fax: the program needs a plain file name");
        return;
    }
    const std::string script = text(p, "script");
    const std::string path = ctx.root + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(script.data(), 1, script.size(), f) == script.size();
    if (f != nullptr) std::fclose(f);
    if (!written || ::chmod(path.c_str(), 0755) != 0) ctx.fail("cannot write the fax program " + name);
}

}  // namespace


void write_letters(const YAML::Node& d, BuildContext& ctx) {
    for (const YAML::Node& l : d["letters"]) {
        write_letter(l, ctx);
        if (!ctx.errors.empty()) return;
    }
    if (d["fax"]) write_fax_settings(d["fax"], ctx);
    if (ctx.errors.empty() && d["fax"] && d["fax"]["program"]) write_fax_program(d["fax"]["program"], ctx);
}

}  // namespace sampledb
