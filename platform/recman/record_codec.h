// The stored form of a record: runs of blanks and of zero bytes, which make
// up most of a padded record, kept as counts; every other byte as it is.
// Callers of the engine only ever see the decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace recman::detail {

// The longest record the engine holds (its data length is 16 bits).
constexpr size_t kMaxRecordLength = 0xFFFF;

// The encoded form of `length` bytes, replacing `out`.
void encode_record(const uint8_t* data, size_t length, std::string& out);

// The bytes an encoded record stands for, replacing `out`. False (and out
// unspecified) when the bytes are not a whole encoded record or stand for
// more than kMaxRecordLength bytes.
bool decode_record(const uint8_t* data, size_t length, std::string& out);

// The same into `capacity` bytes at `out`, in one pass: the length it
// stands for, or kDecodeRefused when the bytes are not a whole encoded
// record or stand for more than `capacity` (out then unspecified).
constexpr size_t kDecodeRefused = SIZE_MAX;
size_t decode_record_into(const uint8_t* data, size_t length, uint8_t* out, size_t capacity);

}  // namespace recman::detail
