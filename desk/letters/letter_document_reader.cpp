// The four document formats' byte rules. The count of bytes read is the
// place in the document: a byte is read while its place is below both the
// format's limit and the document's size, and the lengths a code carries
// move the place on without ever taking it past them.
#include "desk/letters/letter_document_reader.h"

#include <algorithm>

namespace {

// Turns a word processor document into events: characters, line ends, page ends and a lasting
// letter end. recognise_document picks the format and the stretch of bytes to read, and a
// DocumentReader built from both gives one event per call of next. The reader gets its bytes
// through take and jumps through skip, which both hold the place to that stretch. Bytes that are
// not text are sorted by the format's kind, and those that yield nothing are passed over within
// the same call.
constexpr size_t kHeaderSize = 128;

unsigned char at(const std::string& d, size_t i) { return i < d.size() ? static_cast<unsigned char>(d[i]) : 0; }

int64_t word_at(const std::string& d, size_t i) { return at(d, i) | (at(d, i + 1) << 8); }

bool is_text(unsigned char b) { return b >= 0x20 && b <= 0x7E; }

}  // namespace

// at() gives 0 past the end, so a short file simply fails the marks; *f is written only on a
// match.
bool recognise_document(const std::string& d, DocumentFormat* f) {
    const auto size = static_cast<int64_t>(d.size());
    // From start + 1 to the end of the file.
    const auto rest_from = [size](int64_t start) { return start + std::max<int64_t>(0, size - (start + 1)); };
    if (at(d, 0) == '1' && at(d, 1) == 0xBE) {
        *f = {'1', static_cast<int64_t>(kHeaderSize), static_cast<int16_t>(word_at(d, 14))};
        return true;
    }
    if (at(d, 1) == 'W' && at(d, 2) == 'P') {
        // The start comes from the file itself and may lie past its end. The reader's end_ is then
        // the document's size, below the start, and the first next() gives kLetterEnd.
        const int64_t start = word_at(d, 4);
        *f = {at(d, 10) == 2 ? '5' : '3', start, rest_from(start)};
        return true;
    }
    if (at(d, 0) == 0x1D && at(d, 1) == 0x7D) {
        *f = {'4', static_cast<int64_t>(kHeaderSize), rest_from(kHeaderSize)};
        return true;
    }
    return false;
}

// Keeps a reference to the document, not a copy, so the document must outlive the reader.
DocumentReader::DocumentReader(const std::string& document, const DocumentFormat& format)
    : doc_(document), kind_(format.kind), at_(std::max<int64_t>(0, format.start)),
      end_(std::min<int64_t>(format.limit, static_cast<int64_t>(document.size()))) {}

bool DocumentReader::take(unsigned char* b) {
    if (ended_ || at_ >= end_) return false;
    *b = static_cast<unsigned char>(doc_[static_cast<size_t>(at_++)]);
    return true;
}

void DocumentReader::skip(int64_t n) { at_ = std::min(end_, at_ + std::max<int64_t>(0, n)); }

// Stops just after the mark, or at end_ when no such byte follows.
void DocumentReader::skip_past(unsigned char mark) {
    unsigned char b = 0;
    while (take(&b) && b != mark) {
    }
}

DocumentEvent DocumentReader::next(char* c) {
    unsigned char b = 0;
    for (;;) {
        // Enclosed text set up by codes_byte comes first. Its bytes are characters whatever their
        // value, so a control byte here becomes a blank and is not read as a code.
        if (text_left_ > 0) {
            --text_left_;
            if (!take(&b)) break;
            *c = is_text(b) ? static_cast<char>(b) : ' ';
            if (text_left_ == 0) {
                skip(skip_after_);
                skip_after_ = 0;
            }
            return DocumentEvent::kText;
        }
        if (!take(&b)) break;
        if (is_text(b)) {
            *c = static_cast<char>(b);
            return DocumentEvent::kText;
        }
        DocumentEvent e = DocumentEvent::kText;
        *c = 0;
        switch (kind_) {
        case '1':
            if (b == 13) {
                skip(1);
                return DocumentEvent::kLineEnd;
            }
            if (b == 12) return DocumentEvent::kPageEnd;
            continue;
        case '4':
            if (b == 0x8D) {
                skip(1);
                *c = ' ';
                return DocumentEvent::kText;
            }
            if (b == 13) {
                skip(1);
                return DocumentEvent::kLineEnd;
            }
            if (b == 0x1D) {
                skip(36);
                return DocumentEvent::kPageEnd;
            }
            continue;
        case '5':
            e = codes5_byte(b, c);
            break;
        default:
            e = codes_byte(b, c);
            break;
        }
        // A code that yields nothing comes back as kText with *c still 0, and the loop goes on to
        // the next byte.
        if (e != DocumentEvent::kText || *c != 0) return e;
    }
    ended_ = true;
    return DocumentEvent::kLetterEnd;
}

// Kind '3': a text event with *c 0 means nothing came of the byte.
DocumentEvent DocumentReader::codes_byte(unsigned char b, char* c) {
    if (b >= 0x80 && b <= 0xBF) return DocumentEvent::kText;
    if (b >= 0xC0 && b <= 0xCF) {
        skip_past(b);
        return DocumentEvent::kText;
    }
    if (b == 13) {
        *c = ' ';
        return DocumentEvent::kText;
    }
    if (b == 10) return DocumentEvent::kLineEnd;
    unsigned char sub = 0, lo = 0, hi = 0;
    if (!take(&sub) || !take(&lo) || !take(&hi)) return DocumentEvent::kText;
    const int64_t n = lo | (hi << 8);
    if (b == 0xD4) {
        skip(n);
        return sub == 0 ? DocumentEvent::kPageEnd : DocumentEvent::kText;
    }
    // A length of 20 gives 16 characters, then 4 bytes skipped; a length of 3 gives none, and the
    // 3 bytes are skipped at once.
    if (b == 0xDE && sub == 0x62) {
        // The enclosed text, then 4 bytes; a length under 4 holds no text.
        text_left_ = std::max<int64_t>(0, n - 4);
        skip_after_ = std::min<int64_t>(4, n);
        if (text_left_ == 0) skip(skip_after_);
        return DocumentEvent::kText;
    }
    skip(n);
    return DocumentEvent::kText;
}

DocumentEvent DocumentReader::codes5_byte(unsigned char b, char* c) {
    // The single codes with a meaning are tested before the wider range 0x80 to 0xCF, which would
    // otherwise drop them.
    if (b == 0xCC || b == 0xCD) return DocumentEvent::kLineEnd;
    if (b == 0xCE || b == 0xCF) {
        *c = ' ';
        return DocumentEvent::kText;
    }
    if (b == 0xC7) return DocumentEvent::kPageEnd;
    if (b >= 0x80 && b <= 0xCF) return DocumentEvent::kText;
    if (b >= 0xF0 && b <= 0xFE) {
        skip_past(b);
        return DocumentEvent::kText;
    }
    unsigned char sub = 0, lo = 0, hi = 0;
    if (!take(&sub) || !take(&lo) || !take(&hi)) return DocumentEvent::kText;
    const int64_t n = lo | (hi << 8);
    // A length of 12 moves on 8 bytes; one under 4 moves none, as skip() takes a negative count
    // for 0.
    skip(n - 4);
    if (b == 0xD0 && (sub == 9 || sub == 3)) return DocumentEvent::kPageEnd;
    return DocumentEvent::kText;
}
