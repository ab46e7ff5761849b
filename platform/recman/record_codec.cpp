// Run-length form of stored records. Each piece starts with one control byte:
//   00-7F  that many plus one bytes follow as they are
//   80-BE  a run of (c - 80h + 3) blanks       BF  a run of blanks, 16-bit count follows
//   C0-FE  a run of (c - C0h + 3) zero bytes   FF  a run of zero bytes, 16-bit count follows
// Shorter runs stay in the literal pieces: they would save nothing.
#include "platform/recman/record_codec.h"

#include <cstring>

namespace recman::detail {
namespace {

constexpr size_t kMinRun = 3;
constexpr size_t kShortRuns = 0x3F;           // counts 3..65 fit the control byte
constexpr size_t kLongestLiteral = 0x80;
constexpr uint8_t kBlankRun = 0x80, kZeroRun = 0xC0, kLongRun = 0x3F;

// Records are mostly long runs and short literals: both are scanned eight
// bytes at a time.
inline uint64_t word_at(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// A byte of the word that is zero.
inline bool has_zero_byte(uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

size_t run_at(const uint8_t* data, size_t length, size_t at) {
    const uint8_t b = data[at];
    const uint64_t pattern = kOnes * b;
    size_t end = at + 1;
    while (end + 8 <= length && word_at(data + end) == pattern) end += 8;
    while (end < length && data[end] == b) ++end;
    return end - at;
}

// The first blank or zero byte at or after `at`, or `length`.
size_t next_blank_or_zero(const uint8_t* data, size_t length, size_t at) {
    constexpr uint64_t kBlanks = kOnes * ' ';
    while (at + 8 <= length) {
        const uint64_t w = word_at(data + at);
        if (has_zero_byte(w) || has_zero_byte(w ^ kBlanks)) break;
        at += 8;
    }
    while (at < length && data[at] != ' ' && data[at] != 0) ++at;
    return at;
}

void put_literal(const uint8_t* data, size_t length, std::string& out) {
    while (length > 0) {
        const size_t n = length < kLongestLiteral ? length : kLongestLiteral;
        out.push_back(static_cast<char>(n - 1));
        out.append(reinterpret_cast<const char*>(data), n);
        data += n;
        length -= n;
    }
}

void put_run(uint8_t kind, size_t count, std::string& out) {
    if (count - kMinRun < kShortRuns) {
        out.push_back(static_cast<char>(kind + (count - kMinRun)));
        return;
    }
    out.push_back(static_cast<char>(kind + kLongRun));
    out.push_back(static_cast<char>(count & 0xFF));
    out.push_back(static_cast<char>(count >> 8));
}

}  // namespace

void encode_record(const uint8_t* data, size_t length, std::string& out) {
    out.clear();
    out.reserve(length / 4 + 16);
    size_t literal = 0;   // start of the bytes not yet written
    size_t at = 0;
    while (at < length) {
        const uint8_t b = data[at];
        if (b != ' ' && b != 0) {
            at = next_blank_or_zero(data, length, at + 1);
            continue;
        }
        const size_t run = run_at(data, length, at);
        if (run < kMinRun) {
            at += run;
            continue;
        }
        put_literal(data + literal, at - literal, out);
        put_run(b == ' ' ? kBlankRun : kZeroRun, run, out);
        at += run;
        literal = at;
    }
    put_literal(data + literal, length - literal, out);
}

namespace {

// The length the pieces stand for, or kMaxRecordLength + 1 when they are
// not a whole encoded record or stand for more than a record holds.
size_t decoded_length(const uint8_t* data, size_t length) {
    constexpr size_t kRefused = kMaxRecordLength + 1;
    size_t total = 0;
    size_t at = 0;
    while (at < length) {
        const uint8_t c = data[at++];
        size_t n;
        if (c < kBlankRun) {
            n = size_t{c} + 1;
            if (n > length - at) return kRefused;
            at += n;
        } else if ((c & kLongRun) == kLongRun) {
            if (length - at < 2) return kRefused;
            n = size_t{data[at]} | size_t{data[at + 1]} << 8;
            at += 2;
        } else {
            n = (c & kLongRun) + kMinRun;
        }
        total += n;
        if (total > kMaxRecordLength) return kRefused;
    }
    return total;
}

}  // namespace

namespace {

// Copies and fills of the few bytes a piece holds, without a call each:
// fixed-size moves, the last one overlapping the one before it.
inline void copy_piece(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 16) {
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        to[0] = from[0];
        to[n - 1] = from[n - 1];
        to[n / 2] = from[n / 2];
    }
}

inline void fill_piece(uint8_t* to, uint8_t byte, size_t n) {
    if (n > 128) {
        std::memset(to, byte, n);
        return;
    }
    const uint64_t eight = 0x0101010101010101ull * byte;
    if (n >= 16) {
        uint8_t sixteen[16];
        std::memcpy(sixteen, &eight, 8);
        std::memcpy(sixteen + 8, &eight, 8);
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, sixteen, 16);
        std::memcpy(to + n - 16, sixteen, 16);
    } else if (n >= 8) {
        std::memcpy(to, &eight, 8);
        std::memcpy(to + n - 8, &eight, 8);
    } else if (n >= 4) {
        std::memcpy(to, &eight, 4);
        std::memcpy(to + n - 4, &eight, 4);
    } else if (n > 0) {   // only a counted run can be this short
        to[0] = to[n - 1] = to[n / 2] = byte;
    }
}

// The pieces into [out, out + capacity): the length they stand for, or
// kDecodeRefused. Checked: the pieces are whole and fit; unchecked, the
// caller measured them first.
template <bool kChecked>
size_t decode_pieces(const uint8_t* data, size_t length, uint8_t* out, size_t capacity) {
    uint8_t* to = out;
    size_t room = capacity;
    size_t at = 0;
    while (at < length) {
        const uint8_t c = data[at++];
        size_t n;
        if (c < kBlankRun) {
            n = size_t{c} + 1;
            if (kChecked && (n > length - at || n > room)) return kDecodeRefused;
            copy_piece(to, data + at, n);
            at += n;
        } else {
            n = (c & kLongRun) + kMinRun;
            if ((c & kLongRun) == kLongRun) {
                if (kChecked && length - at < 2) return kDecodeRefused;
                n = size_t{data[at]} | size_t{data[at + 1]} << 8;
                at += 2;
            }
            if (kChecked && n > room) return kDecodeRefused;
            fill_piece(to, c < kZeroRun ? ' ' : '\0', n);
        }
        to += n;
        room -= n;
    }
    const size_t total = capacity - room;
    return kChecked && total > kMaxRecordLength ? kDecodeRefused : total;
}

}  // namespace

// Into the room the string already has (most records are about as long as
// the one before): one checked pass. Otherwise two: the first checks the
// pieces and measures them, so the second writes each byte once.
bool decode_record(const uint8_t* data, size_t length, std::string& out) {
    if (out.capacity() >= length) {
        out.resize(out.capacity());
        const size_t n = decode_pieces<true>(data, length, reinterpret_cast<uint8_t*>(out.data()), out.size());
        if (n != kDecodeRefused) {
            out.resize(n);
            return true;
        }
    }
    const size_t total = decoded_length(data, length);
    if (total > kMaxRecordLength) return false;
    out.resize(total);
    decode_pieces<false>(data, length, reinterpret_cast<uint8_t*>(out.data()), total);
    return true;
}

size_t decode_record_into(const uint8_t* data, size_t length, uint8_t* out, size_t capacity) {
    return decode_pieces<true>(data, length, out, capacity);
}

}  // namespace recman::detail
