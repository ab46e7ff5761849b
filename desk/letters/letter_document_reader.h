// Reading a word processor's letter document for the letter viewer: its
// format recognised from the first 128 bytes, then its text byte by byte
// with that format's control codes removed. Pure over the document's
// bytes; every count and length read from the document is bounded by the
// document, so a damaged or short one ends early and never reads past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where a recognised document's text begins and the byte count at which
// the letter ends; kind '1', '3', '4' or '5'.
struct DocumentFormat {
    char kind = 0;
    int64_t start = 0;
    int64_t limit = 0;
};

// The format of the document, or false when none matches. A header whose
// "WP" mark has 2 at byte 10 is kind '5', any other "WP" header kind '3'.
bool recognise_document(const std::string& document, DocumentFormat* format);

// What the reader found next.
enum class DocumentEvent {
    kText,        // one character of text
    kLineEnd,
    kPageEnd,
    kLetterEnd,   // the limit or the end of the document: nothing follows
};

class DocumentReader {
public:
    DocumentReader(const std::string& document, const DocumentFormat& format);

    // The next event; a kText puts its character in *c.
    DocumentEvent next(char* c);

private:
    bool take(unsigned char* b);
    void skip(int64_t n);
    void skip_past(unsigned char mark);
    DocumentEvent codes_byte(unsigned char b, char* c);
    DocumentEvent codes5_byte(unsigned char b, char* c);

    const std::string& doc_;
    char kind_;
    int64_t at_;         // the next byte's place
    int64_t end_;        // the first place not read: the limit or the end, the nearer
    int64_t text_left_ = 0;   // enclosed text bytes still to hand out
    int64_t skip_after_ = 0;  // then skipped
    bool ended_ = false;
};
