// Key extraction and translation, and the reading of the create format.
// Everything an index compares passes through collate_key, so uniqueness
// and order are both judged on the translated bytes.
#include "platform/recman/key_codec.h"

#include <algorithm>
#include <cstring>

namespace recman::detail {
namespace {

// The limits parse_shape applies to a create request. The page rule ties key length to page size:
// with 512-byte pages a key may have 64 bytes (8 * 64 = 512), while 65 would need 520 and is
// refused.
constexpr int kMaxKeyPaths = 119;
constexpr int kMaxKeyLength = 255;
constexpr int kMinKeysPerPage = 8;

// The type byte counts only together with the extended-type flag.
bool is_signed_integer(const KeySegment& s) {
    return (s.flags & kKeyExtendedType) && s.type == kTypeInteger;
}

// Old-style binary keys and unsigned binary compare as little-endian numbers.
bool is_unsigned_number(const KeySegment& s) {
    // With the extended flag set the type byte alone decides, and kKeyBinary is ignored.
    if (s.flags & kKeyExtendedType) return s.type == kTypeUnsignedBinary;
    return (s.flags & kKeyBinary) != 0;
}

}  // namespace

// Stops at the first fault with `out` partly filled, so its contents are usable only after kOk.
int parse_shape(const uint8_t* data, size_t length, FileShape& out) {
    out = FileShape{};
    if (data == nullptr || length < sizeof(FileSpec)) return kDataBufferTooShort;
    std::memcpy(&out.spec, data, sizeof(FileSpec));
    // Counts in the caller's buffer are ignored, here and in each key spec, so encode_shape gives
    // zeros unless someone fills them in later.
    out.spec.record_count = 0;
    const FileSpec& fs = out.spec;
    if (fs.record_length == 0) return kRecordLength;
    if (fs.page_size < 512 || fs.page_size > 4096 || fs.page_size % 512 != 0) return kPageSizeError;
    if (fs.key_count == 0 || fs.key_count > kMaxKeyPaths) return kNumberOfKeys;

    size_t at = sizeof(FileSpec);
    bool wants_sequence = false;
    for (int p = 0; p < fs.key_count; ++p) {
        KeyPath path;
        for (;;) {
            // Checked before every spec, so a last spec that still has kKeySegmented set ends here
            // instead of reading past the buffer.
            if (at + sizeof(KeySpec) > length) return kDataBufferTooShort;
            KeySpec ks;
            std::memcpy(&ks, data + at, sizeof ks);
            at += sizeof ks;
            ks.key_count = 0;
            out.key_specs.push_back(ks);
            if (ks.length == 0) return kKeyLength;
            // Zero needs its own test: the unsigned sum would wrap, and position 0 with length 10
            // would give 9 and pass. In a 100-byte record, position 91 with length 10 just fits
            // (90 + 10).
            if (ks.position == 0 || ks.position - 1u + ks.length > fs.record_length) return kKeyPosition;
            KeySegment seg{static_cast<uint16_t>(ks.position - 1), ks.length, ks.flags, ks.extended_type,
                           ks.null_value};
            if (!(ks.flags & kKeyExtendedType)) seg.type = kTypeString;
            if (ks.flags & kKeyAlternate) wants_sequence = true;
            // Duplicates and null handling belong to the whole path and come from its first
            // segment; the comparison flags stay with each segment.
            if (path.segments.empty()) {
                path.duplicates = (ks.flags & kKeyDuplicates) != 0;
                path.nullable = (ks.flags & kKeyNull) != 0;
                path.null_value = ks.null_value;
            }
            path.segments.push_back(seg);
            path.length = static_cast<uint16_t>(path.length + ks.length);
            path.extent = std::max<uint16_t>(path.extent, static_cast<uint16_t>(seg.offset + seg.length));
            if (!(ks.flags & kKeySegmented)) break;
        }
        if (path.length > kMaxKeyLength) return kKeyLength;
        if (fs.page_size < kMinKeysPerPage * path.length) return kKeyLength;
        out.min_record = std::max(out.min_record, path.extent);
        out.paths.push_back(std::move(path));
    }
    if (wants_sequence) {
        if (at + sizeof(CollatingSequence) > length) return kDataBufferTooShort;
        std::memcpy(&out.sequence, data + at, sizeof(CollatingSequence));
        out.has_sequence = true;
    }
    // A fixed-length file takes whole records; a variable one at least its fixed part.
    out.min_record = std::max(out.min_record, fs.record_length);
    return kOk;
}

// Writes the parts in the order parse_shape reads them. The structs are packed, so their memory
// images are the format itself.
std::string encode_shape(const FileShape& shape) {
    std::string s(reinterpret_cast<const char*>(&shape.spec), sizeof(FileSpec));
    for (const KeySpec& ks : shape.key_specs) s.append(reinterpret_cast<const char*>(&ks), sizeof ks);
    if (shape.has_sequence) s.append(reinterpret_cast<const char*>(&shape.sequence), sizeof(CollatingSequence));
    return s;
}

void raw_key(const KeyPath& path, const uint8_t* record, size_t record_length, uint8_t* out) {
    for (const KeySegment& seg : path.segments) {
        // The offset is compared first because the subtraction would wrap for a segment starting
        // beyond the record. A 4-byte segment at offset 10 of a 12-byte record gives 2 bytes, then
        // 2 zeros.
        size_t have = seg.offset < record_length ? std::min<size_t>(seg.length, record_length - seg.offset) : 0;
        if (have) std::memcpy(out, record + seg.offset, have);
        if (have < seg.length) std::memset(out + have, 0, seg.length - have);
        out += seg.length;
    }
}

// `raw` must hold path.length bytes laid out as raw_key writes them. Segments keep their widths,
// so one memcmp over the result compares them in turn.
bool collate_key(const FileShape& shape, const KeyPath& path, const uint8_t* raw, std::string& out,
                 bool null_too) {
    // Tested on the untranslated bytes, and before `out` is touched: a null key leaves the string
    // as it was.
    if (path.nullable && !null_too && std::all_of(raw, raw + path.length, [&](uint8_t b) { return b == path.null_value; }))
        return false;
    out.resize(path.length);
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    for (const KeySegment& seg : path.segments) {
        // Numbers are tested first, so a numeric segment never goes through the collating table.
        if (is_unsigned_number(seg) || is_signed_integer(seg)) {
            for (uint16_t i = 0; i < seg.length; ++i) o[i] = raw[seg.length - 1 - i];
            // Puts negatives below positives: in two bytes, -1 becomes 7F FF, 0 becomes 80 00 and
            // 1 becomes 80 01.
            if (is_signed_integer(seg)) o[0] ^= 0x80;
        } else if ((seg.flags & kKeyAlternate) && shape.has_sequence) {
            for (uint16_t i = 0; i < seg.length; ++i) o[i] = shape.sequence.table[raw[i]];
        } else {
            std::memcpy(o, raw, seg.length);
        }
        // Must follow the translation: complementing the finished bytes reverses their memcmp
        // order, as 01 and 02 become FE and FD.
        if (seg.flags & kKeyDescending)
            for (uint16_t i = 0; i < seg.length; ++i) o[i] = static_cast<uint8_t>(~o[i]);
        raw += seg.length;
        o += seg.length;
    }
    return true;
}

}  // namespace recman::detail
