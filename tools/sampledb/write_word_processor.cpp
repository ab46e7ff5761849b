// The "word_processor_office" section: an office whose letters go to an
// outside word processor of the system parameters' kind. Each letter of
// the description gets its document in that kind's format, made from its
// pages (a field reference "[n...]" becomes the kind's merge field, a
// control word is dropped), in the documents directory where the merges
// look for it; the templates MERGELTR.DOC, RUN-WP.MAC and FAX-WP.MAC and
// the stand-in programs are written beside the control files.
//
//   word_processor_office:
//     program: wpdemo                       # the word processor's name
//     templates: {run: "merge %s with %s", fax: "fax %s from %s with %s"}
//     scripts: [{name: run-wp, script: "#!/bin/sh\n..."}]   # mode 0755
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/sampledb/writers.h"

namespace sampledb {
namespace {

constexpr size_t kHeader = 128;

std::string header(char kind) {
    std::string h = std::string("PELLMARK DEMO DOCUMENT, WORD PROCESSOR KIND ") + kind;
    h.resize(kHeader, '\0');
    return h;
}

// A 16-byte prefix whose length stands at offset 4 (kinds 2, 3, 5).
std::string prefix(char kind) {
    std::string p = std::string("WPD") + kind;
    const uint32_t length = 16;
    p.append(reinterpret_cast<const char*>(&length), 4);
    p.resize(16, '\0');
    return p;
}

// "[n]", "[nX]", "[n.c]", "[n?]" as the kind's merge field name; empty
// for a control word.
std::string field_name(char kind, const std::string& reference) {
    size_t i = 0;
    while (i < reference.size() && std::isdigit(static_cast<unsigned char>(reference[i]))) ++i;
    if (i == 0) return std::string();
    std::string name = (kind == '1' ? "F" : "FLD") + reference.substr(0, i);
    if (i < reference.size() && reference[i] == '.') {
        const char column = kind == '2' || kind == '3' || kind == '5' ? '.' : 'S';
        name += column + reference.substr(i + 1, 1);
    } else if (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i]))) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(reference[i])));
    }
    return name;
}

std::string marked(char kind, const std::string& name) {
    switch (kind) {
    case '1': return "\xae" + name + "\xaf";
    case '2': return "\x06" + name + "^";
    case '3': return "6\xde" + name + "~";
    case '5': return "\xdeL\xde" + name + "\xde";
    default: return "&" + name + "&";
    }
}

std::string document_text(char kind, const YAML::Node& letter) {
    std::string body;
    for (const YAML::Node& page : letter["pages"]) {
        for (const YAML::Node& l : page["lines"]) {
            const std::string line = l.as<std::string>();
            if (line == "[end]") break;
            size_t at = 0;
            while (at < line.size()) {
                const size_t open = line.find('[', at);
                const size_t close = open == std::string::npos ? open : line.find(']', open);
                if (close == std::string::npos) {
                    body += line.substr(at);
                    break;
                }
                body += line.substr(at, open - at);
                const std::string name = field_name(kind, line.substr(open + 1, close - open - 1));
                if (!name.empty()) body += marked(kind, name);
                at = close + 1;
            }
            body += "\r\n";
        }
        body += "\f";
    }
    const bool prefixed = kind == '2' || kind == '3' || kind == '5';
    return (prefixed ? prefix(kind) : header(kind)) + body;
}

bool write_bytes(const std::string& path, const std::string& bytes, mode_t mode, BuildContext& ctx) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0) return false;
    if (!written || ::chmod(path.c_str(), mode) != 0) {
        ctx.fail("cannot write " + path);
        return false;
    }
    return true;
}

std::string trimmed_dos(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\\')) s.pop_back();
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace

void write_word_processor_office(const YAML::Node& d, BuildContext& ctx) {
    const YAML::Node office = d["word_processor_office"];
    if (!office) return;
    const YAML::Node params = d["system_parameters"];
    const std::string kind_text = params ? text(params, "word_processor_kind") : "";
    const char kind = kind_text.size() == 1 ? kind_text[0] : '0';
    if (kind < '1' || kind > '5') {
        ctx.fail("word_processor_office: the system parameters' word_processor_kind must be 1 to 5");
        return;
    }
    // The documents: documents_dir, the definitions directory's last part, the code and the extension.
    const std::string docs = trimmed_dos(text(params, "documents_dir"));
    const std::string extension = text(params, "document_extension");
    for (const DatabaseDirs& db : ctx.databases) {
        const std::string defs = trimmed_dos(db.definitions_dir);
        const std::string dir = ctx.root + "/" + (docs.empty() ? "" : docs + "/") +
                                std::filesystem::path(defs.empty() ? "." : defs).filename().string();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        for (const YAML::Node& letter : d["letters"]) {
            const std::string name = text(letter, "code") + (extension.empty() ? "" : "." + extension);
            if (!write_bytes(dir + "/" + name, document_text(kind, letter), 0644, ctx)) return;
        }
    }
    const std::string merge_template = header(kind) + "DATA line of the template\r\nINCLUDE line of the template\r\n";
    if (!write_bytes(ctx.root + "/MERGELTR.DOC", merge_template, 0644, ctx)) return;
    const YAML::Node templates = office["templates"];
    if (!write_bytes(ctx.root + "/RUN-WP.MAC", text(templates, "run") + "\r\n", 0644, ctx) ||
        !write_bytes(ctx.root + "/FAX-WP.MAC", text(templates, "fax") + "\r\n", 0644, ctx))
        return;
    for (const YAML::Node& s : office["scripts"]) {
        const std::string name = text(s, "name");
        if (name.empty() || name.find('/') != std::string::npos) {
            ctx.fail("word_processor_office: a script needs a plain file name");
            return;
        }
        if (!write_bytes(ctx.root + "/" + name, text(s, "script"), 0755, ctx)) return;
    }
}


}  // namespace sampledb
