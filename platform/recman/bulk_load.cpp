// The batch of an accelerated file: bytes in one block, a hash of the keys
// waiting, and a filter of the keys written since the file was empty. Its
// sizes are fixed, so a load takes the same memory however long it runs.
#include "platform/recman/bulk_load.h"

#include <algorithm>
#include <cstring>

namespace recman::detail {
namespace {

constexpr size_t kMaxBytes = 4u << 20;
constexpr size_t kMaxEntries = 65536;
constexpr size_t kFirstSlots = 4096;                // grows to twice the entries, a power of two
constexpr size_t kFilterBits = size_t{1} << 23;     // 1 MB
constexpr int kFilterProbes = 4;

uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

uint64_t hash_of(std::string_view key) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, key.data() + i, 8);
        h = mix(h ^ w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, key.data() + i, key.size() - i);
    return mix(h ^ tail);
}

}  // namespace

uint64_t BulkLoad::hash(std::string_view key) { return hash_of(key); }

std::string_view BulkLoad::key_of(const Entry& e) const {
    return {reinterpret_cast<const char*>(bytes_.data() + e.at), e.key_length};
}

std::string_view BulkLoad::key_of(const Sorted& e) const {
    return {reinterpret_cast<const char*>(bytes_.data() + e.at), e.key_length};
}

bool BulkLoad::has_room(size_t data_length, size_t key_length) const {
    if (entries_.empty()) return true;
    return entries_.size() < kMaxEntries && bytes_.size() + data_length + key_length <= kMaxBytes;
}

bool BulkLoad::holds(std::string_view key, uint64_t hash) const {
    if (entries_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = hash >> 32;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t s = slots_[i];
        if (s == 0) return false;
        if ((s >> 32) == tag && key_of(entries_[(s & 0xFFFFFFFFu) - 1]) == key) return true;
    }
}

void BulkLoad::put_slot(uint32_t entry) {
    const size_t mask = slots_.size() - 1;
    const uint64_t hash = entries_[entry].hash;
    size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = ((hash >> 32) << 32) | (entry + 1u);
}

// Memory grows with the batch, up to its fixed limits.
void BulkLoad::add(std::string_view key, uint64_t hash, const uint8_t* data, size_t length) {
    if (slots_.empty()) slots_.assign(kFirstSlots, 0);
    if (bytes_.capacity() == 0) bytes_.reserve(kMaxBytes);   // address space only until written
    entries_.push_back(Entry{hash, static_cast<uint32_t>(bytes_.size()), static_cast<uint16_t>(key.size()),
                             static_cast<uint16_t>(length)});
    bytes_.insert(bytes_.end(), key.begin(), key.end());
    bytes_.insert(bytes_.end(), data, data + length);
    if (entries_.size() * 2 > slots_.size()) {   // only past the usual limits
        slots_.assign(slots_.size() * 2, 0);
        for (size_t n = 0; n < entries_.size(); ++n) put_slot(static_cast<uint32_t>(n));
        return;
    }
    put_slot(static_cast<uint32_t>(entries_.size() - 1));
}

namespace {
// Bytes [from, from + 8) of the key as a big-endian number, zeros past its end.
uint64_t key_word(std::string_view k, size_t from) {
    unsigned char bytes[8] = {};
    if (from < k.size()) std::memcpy(bytes, k.data() + from, std::min<size_t>(8, k.size() - from));
    uint64_t w;
    std::memcpy(&w, bytes, 8);
    return __builtin_bswap64(w);   // the first byte the most significant
}
}  // namespace

// Most keys differ in their first 24 bytes (a sort key's fields, then its
// record id), which the sort compares as numbers without reaching into the
// batch's bytes.
void BulkLoad::sort() {
    order_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const std::string_view k = key_of(e);
        order_[i] = Sorted{{key_word(k, 0), key_word(k, 8), key_word(k, 16)}, e.at, e.key_length, e.data_length};
    }
    std::sort(order_.begin(), order_.end(), [this](const Sorted& a, const Sorted& b) {
        for (int w = 0; w < 3; ++w)
            if (a.word[w] != b.word[w]) return a.word[w] < b.word[w];
        const std::string_view ka = key_of(a), kb = key_of(b);
        return ka.substr(std::min<size_t>(24, ka.size())) < kb.substr(std::min<size_t>(24, kb.size()));
    });
}

BulkLoad::Item BulkLoad::item(size_t i) const {
    const Sorted& e = order_[i];
    return {key_of(e), bytes_.data() + e.at + e.key_length, e.data_length};
}

void BulkLoad::clear() {
    bytes_.clear();
    entries_.clear();
    order_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

// The filter's bits are made with the first batch written: a file that
// keeps all its keys in one batch never needs them.
void BulkLoad::set_covers_stored(bool covers) {
    covers_ = covers;
    if (!covers) stored_.clear();
}

// A blocked filter: the probes of one key fall in one 64-byte block, so a
// test costs one cache miss.
namespace {
constexpr size_t kBlockWords = 8;
size_t block_of(uint64_t hash, size_t words) { return static_cast<size_t>((hash >> 40) % (words / kBlockWords)) * kBlockWords; }
uint64_t bit_of(uint64_t hash, int probe) { return (hash >> (probe * 9)) & 511; }
}  // namespace

bool BulkLoad::may_be_stored(uint64_t hash) const {
    if (!covers_) return true;
    if (stored_.empty()) return false;   // nothing written yet
    const size_t block = block_of(hash, stored_.size());
    for (int p = 0; p < kFilterProbes; ++p) {
        const uint64_t bit = bit_of(hash, p);
        if ((stored_[block + bit / 64] & (uint64_t{1} << (bit % 64))) == 0) return false;
    }
    return true;
}

void BulkLoad::remember_batch() {
    if (!covers_) return;
    if (stored_.empty()) stored_.assign(kFilterBits / 64, 0);
    for (const Entry& e : entries_) {
        const size_t block = block_of(e.hash, stored_.size());
        for (int p = 0; p < kFilterProbes; ++p) {
            const uint64_t bit = bit_of(e.hash, p);
            stored_[block + bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }
}

}  // namespace recman::detail
