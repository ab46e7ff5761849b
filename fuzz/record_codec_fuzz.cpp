// libFuzzer target for the decoder of stored records (a damaged or foreign
// file hands it any bytes): it must refuse or decode without reading past
// its input, and what it decodes must encode and decode to itself. The
// input taken as a record must also come back byte for byte.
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
    if (decode_record(data, size, decoded)) {
        if (decoded.size() > recman::detail::kMaxRecordLength) std::abort();
        must_round_trip(reinterpret_cast<const uint8_t*>(decoded.data()), decoded.size());
    }
    if (size <= recman::detail::kMaxRecordLength) must_round_trip(data, size);
    return 0;
}
