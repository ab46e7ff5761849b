// The byte formats of the merge methods, kept apart from the files and
// the walk so that each can be compared byte for byte.
#include "letters/merge_documents.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The marks « and » in code page 437. They are unsigned, as the scanners convert each document
// byte before comparing; a signed char would never equal them.
constexpr unsigned char kChevronOpen = 0xAE;
constexpr unsigned char kChevronClose = 0xAF;
constexpr unsigned char kWpMark = 0xDE;
// Characters beyond these limits are dropped while the scan goes on to the end of the name, so an
// overlong name is shortened and not split in two.
constexpr size_t kNameBuffer = 40;
constexpr size_t kDotNameBuffer = 20;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Places the name unless one like it is listed; longer names are cut.
void list_name(MergeNameList& list, std::string name) {
    // The cut comes before the comparison, so two long names that differ only after
    // kMergeNameChars characters count as one. A name that finds the list full is dropped without
    // notice.
    if (name.size() > kMergeNameChars) name.resize(kMergeNameChars);
    for (const std::string& n : list.names)
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return;
    if (list.names.size() < kMergeNameSlots) list.names.push_back(name);
}

// Takes a list of bytes because the codes contain zeros, at which a string built from a literal
// would end.
std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

// A text line of the template (at most 79 characters, as fgets reads it),
// from `at`; the place after it.
size_t skip_template_line(const std::string& t, size_t at) {
    // The newline counts among the 79. A longer line is passed in pieces, so one call may stop in
    // the middle of it.
    size_t taken = 0;
    while (at < t.size() && taken < 79) {
        ++taken;
        if (t[at++] == '\n') break;
    }
    return at;
}

}  // namespace

void add_doc_merge_name(MergeNameList& list, const std::string& name) {
    // Only names starting with F count, which keeps instructions such as DATA and INCLUDE between
    // the same marks out of the list.
    if (name.empty() || (name[0] != 'F' && name[0] != 'f')) return;
    list_name(list, name);
}

void add_codes_merge_name(MergeNameList& list, const std::string& name) {
    std::string n = upper(name);
    // A '?' and all after it is cut before the number is read, so "fld7?" is listed as FLD7.
    if (const size_t q = n.find('?'); q != std::string::npos) n.resize(q);
    if (n.compare(0, 3, "FLD") != 0) return;
    char* end = nullptr;
    const long number = std::strtol(n.c_str() + 3, &end, 10);
    // `end` still at the first digit's place means there was no number, as in "FLDX". Numbers
    // below 1 and from 13 to 20 are refused: FLD12 and FLD21 are listed, FLD13 is not.
    if (end == n.c_str() + 3 || (number >= 13 && number <= 20) || number < 1) return;
    list_name(list, n);
}

// true means the text was a field name, even if the list already had it or was full.
// scan_dot_names relies on this to tell a closing '&' from an opening one.
bool add_dot_merge_name(MergeNameList& list, const std::string& name) {
    std::string n = upper(name);
    if (n.compare(0, 3, "FLD") != 0) return false;
    if (const size_t o = n.find("/O"); o != std::string::npos) n.resize(o);
    list_name(list, n);
    return true;
}

void scan_doc_names(const std::string& document, MergeNameList& list) {
    std::string buffer;
    bool inside = false;
    for (size_t i = kDocumentHeaderSize; i < document.size(); ++i) {
        const auto b = static_cast<unsigned char>(document[i]);
        // A carriage return ends a name as the closing mark does, so a mark left open cannot
        // swallow the next line. A name still open at the end of the document is not listed.
        if (inside && (b == kChevronClose || b == '\r')) {
            add_doc_merge_name(list, buffer);
            buffer.clear();
            inside = false;
        }
        if (inside && buffer.size() < kNameBuffer) buffer += static_cast<char>(b);
        // Tested last, so the mark that opens a name is not collected as its first character.
        if (b == kChevronOpen) inside = true;
    }
}

std::string doc_merge_document(const std::string& t, const std::string& data_path, const std::string& letter_path) {
    std::string out = t.substr(0, kDocumentHeaderSize);
    // Limited to the template's size, because substr further down throws when its start lies past
    // the end.
    size_t at = std::min(t.size(), kDocumentHeaderSize);
    char line[256];
    at = skip_template_line(t, at);
    // The literal is split after \xae because a hex escape takes every hex digit that follows, and
    // the D and A of DATA are such digits. The path is padded to 40 characters; a longer one is
    // not cut to that width.
    std::snprintf(line, sizeof line, "\xae" "DATA %-40s\xaf\r\n", data_path.c_str());
    out += line;
    at = skip_template_line(t, at);
    std::snprintf(line, sizeof line, "\xae" "INCLUDE %-40s\xaf\r\n", letter_path.c_str());
    out += line;
    out += t.substr(at);
    return out;
}

std::string doc_name_line(const MergeNameList& list) {
    std::string out;
    for (size_t i = 0; i < list.names.size(); ++i) out += (i ? "," : "") + list.names[i];
    return out + "\r\n";
}

std::string quoted_values_line(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        out += i ? ",\"" : "\"";
        // A quote inside a value is doubled: the values Bob and 5" give "Bob","5""". An empty
        // value still gets its pair of quotes, so later values stay under their names.
        for (char c : values[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out + "\r\n";
}

// Bytes 4 to 7 hold the length of the prefix, read in the machine's own byte order. A length past
// the end is cut to the document, and a document under 8 bytes has no prefix and is scanned from
// its start.
std::string codes_prefix(const std::string& document) {
    if (document.size() < 8) return std::string();
    uint32_t length = 0;
    std::memcpy(&length, document.data() + 4, sizeof length);
    return document.substr(0, std::min<size_t>(length, document.size()));
}

void scan_codes_names(char kind, const std::string& document, MergeNameList& list) {
    std::string buffer;
    bool inside = false;
    unsigned char before = 0;
    const unsigned char end_mark = kind == '2' ? '^' : kind == '3' ? '~' : kWpMark;
    for (size_t i = codes_prefix(document).size(); i < document.size(); ++i) {
        const auto b = static_cast<unsigned char>(document[i]);
        if (inside && b == end_mark) {
            add_codes_merge_name(list, buffer);
            buffer.clear();
            inside = false;
        } else if (inside && buffer.size() < kNameBuffer) {
            buffer += static_cast<char>(b);
        }
        // Kind 2 starts a name at a single byte; the others need a pair, which is why the byte
        // before is remembered. The end mark of a name is tested above, before this.
        const bool starts = kind == '2' ? b == 6 : kind == '3' ? (b == kWpMark && before == '6')
                                                                : (b == 'L' && before == kWpMark);
        if (starts && !inside) {
            inside = true;
            buffer.clear();
            // Kind 5: the bytes after the 'L' up to and including the next 0DEh.
            if (kind == '5') {
                while (++i < document.size() && static_cast<unsigned char>(document[i]) != kWpMark) {
                }
                // `i` now stands on the mark, and `continue` passes over the assignment below,
                // which would record the 'L' instead. The name starts at the next byte: mark, L,
                // two bytes, mark, FLD7, mark gives FLD7.
                before = kWpMark;
                continue;
            }
        }
        before = b;
    }
}

std::string codes_name_record(char kind, const MergeNameList& list) {
    std::string out;
    if (kind == '2') out = bytes({0x0E, 0x0A});
    else if (kind == '3') out = bytes({0xDE, 0x48, 0x04, 0x00, 0x04, 0x00, 0x48, 0xDE, 0x0A});
    else out = bytes({0xDE, 0x4E, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0xDE});
    for (size_t i = 0; i < list.names.size(); ++i) {
        // Kind 5 joins the names with semicolons, as in FLD1;FLD7. Otherwise each name has its own
        // codes around it and ends in a line feed.
        if (kind == '5') out += (i ? ";" : "") + list.names[i];
        else out += bytes({0xC3, 0x0C, 0xC3}) + list.names[i] + bytes({0xC4, 0x0C, 0xC4, 0x0A});
    }
    // For kinds 2 and 3 these are the bytes codes_contact_record writes after a value, followed by
    // those it writes after the last one. The two functions have to stay in step.
    if (kind == '2') out += bytes({0x12, 0x0A, 0x05, 0x0A});
    else if (kind == '3')
        out += bytes({0xDE, 0x31, 0x04, 0x00, 0x04, 0x00, 0x31, 0xDE, 0x0A, 0xDE, 0x34, 0x06, 0x00, 0x09, 0x00, 0x06,
                      0x00, 0x34, 0xDE, 0x0A});
    else
        out += bytes({0xDE, 0x4F, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0xDE, 0xDE, 0x0D, 0x0C, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x0C, 0x00, 0xDE});
    return out;
}

std::string codes_contact_record(char kind, const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) {
        for (char c : v) {
            const auto b = static_cast<unsigned char>(c);
            // These bytes occur in the separators written below, and inside a value they could end
            // it early. They are left out for every kind, not only the one that uses them.
            if (b == 0x12 || b == 0x05 || b == kWpMark) continue;
            out += kind == '5' && c == ' ' ? static_cast<char>(0x80) : c;
        }
        // Written after an empty value too, so that values keep their places: for kind 2, "A" and
        // "" give A, 12h 0Ah, 12h 0Ah and then 05h 0Ah.
        if (kind == '2') out += bytes({0x12, 0x0A});
        else if (kind == '3') out += bytes({0xDE, 0x31, 0x04, 0x00, 0x04, 0x00, 0x31, 0xDE, 0x0A});
        else out += bytes({0xDE, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xDE, 0xCC});
    }
    if (kind == '2') out += bytes({0x05, 0x0A});
    else if (kind == '3') out += bytes({0xDE, 0x34, 0x06, 0x00, 0x09, 0x00, 0x06, 0x00, 0x34, 0xDE, 0x0A});
    else out += bytes({0xDE, 0x0D, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0xDE, 0xCC});
    return out;
}

void scan_dot_names(const std::string& document, MergeNameList& list) {
    std::string buffer;
    bool inside = false;
    for (size_t i = kDocumentHeaderSize; i < document.size(); ++i) {
        char b = document[i];
        // Byte 26 is the DOS end-of-text mark; what follows it is not read as text.
        if (b == 26) break;
        if (b == '\n' || b == '\r') {
            buffer.clear();
            inside = false;
            continue;
        }
        // In "A&B &FLD1&" the second '&' ends "B ", which is no field, so it stays an '&' and
        // opens FLD1 below. The third closes FLD1 and is blanked, or the text after it would be
        // taken for a name.
        if (inside && b == '&') {
            // A merge field's closing '&' opens no new name.
            if (add_dot_merge_name(list, buffer)) b = ' ';
            buffer.clear();
            inside = false;
        }
        if (b == '&') {
            inside = true;
            buffer.clear();
        } else if (inside && buffer.size() < kDotNameBuffer) {
            buffer += b;
        }
    }
}

std::string dot_merge_document(const std::string& letter_bytes, const std::string& data_path,
                               const MergeNameList& list, const std::string& letter_path) {
    std::string out = letter_bytes.substr(0, kDocumentHeaderSize);
    out += ".df " + data_path + "\r\n";
    // Without names the .rv line is left out altogether. Otherwise the names keep the order of the
    // list, which the values in the data file have to follow.
    if (!list.names.empty()) {
        out += ".rv " + list.names[0];
        for (size_t i = 1; i < list.names.size(); ++i) out += "," + list.names[i];
        out += "\r\n";
    }
    out += ".fi " + letter_path + "\r\n";
    out += ".pa \r\n";
    return out;
}
