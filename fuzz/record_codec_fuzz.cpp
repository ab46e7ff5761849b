// libFuzzer target for the decoders of stored records (a damaged or foreign
// file hands them any bytes): they must agree, refuse or decode without
// reading past their input, and what they decode must encode and decode to
// itself. The input taken as a record must also come back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/recman/record_codec.h"

using recman::detail::decode_record;
using recman::detail::encode_record;

namespace {

void must_round_trip(const uint8_t* data, size_t size) {
    std::string stored, back;
    encode_record(data, size, stored);
    if (!decode_record(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), back)) std::abort();
    if (back.size() != size || back.compare(0, size, reinterpret_cast<const char*>(data), size) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string decoded;
    // The one-pass decoder into a buffer agrees with the measuring one.
    static uint8_t buffer[recman::detail::kMaxRecordLength];
    const size_t into = recman::detail::decode_record_into(data, size, buffer, sizeof buffer);
    const bool whole = decode_record(data, size, decoded);
    if (whole != (into != recman::detail::kDecodeRefused)) std::abort();
    if (whole && (into != decoded.size() || decoded.compare(0, into, reinterpret_cast<const char*>(buffer), into) != 0))
        std::abort();
    if (whole) {
        if (decoded.size() > recman::detail::kMaxRecordLength) std::abort();
        must_round_trip(reinterpret_cast<const uint8_t*>(decoded.data()), decoded.size());
    }
    if (size <= recman::detail::kMaxRecordLength) must_round_trip(data, size);
    return 0;
}
