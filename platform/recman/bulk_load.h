// The batch of an accelerated file that has one unique key: inserts wait
// here, are sorted by key and go into the file in that order, so each page
// of the file is written once a batch instead of once an insert. Owns the
// batch's bytes, the hash that finds a key in it, and a fixed-size filter
// of the keys stored before, which tells most new keys from stored ones
// without a look into the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace recman::detail {

class BulkLoad {
public:
    BulkLoad() = default;

    // The hash that the batch and the filter both use, computed once a key.
    static uint64_t hash(std::string_view key);
    // Room for one more record of these sizes; false when the batch is full.
    bool has_room(size_t data_length, size_t key_length) const;
    // The key is in the batch.
    bool holds(std::string_view key, uint64_t hash) const;
    void add(std::string_view key, uint64_t hash, const uint8_t* data, size_t length);
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    // The batch in key order, for writing; then forget it. Keys written are
    // remembered by the stored-key filter.
    struct Item {
        std::string_view key;
        const uint8_t* data;
        size_t length;
    };
    void sort();
    Item item(size_t i) const;   // the i-th in key order, after sort()
    void clear();

    // Whether the filter of stored keys knows every key of the file (set when
    // the load starts on an empty file; lost when a key may have entered
    // some other way). While it does, a key it has never seen is not stored.
    bool covers_stored() const { return covers_; }
    void set_covers_stored(bool covers);
    bool may_be_stored(uint64_t hash) const;
    // Remembers every key of the batch as stored (after it was written).
    void remember_batch();

private:
    struct Entry {
        uint64_t hash;
        uint32_t at;          // bytes_ offset: the key, then the data
        uint16_t key_length;
        uint16_t data_length;
    };
    // Sorting: the key's first 24 bytes as three numbers, then the rest;
    // with where the entry's bytes lie, so that writing the sorted batch
    // needs no look back at the entries.
    struct Sorted {
        uint64_t word[3];
        uint32_t at;
        uint16_t key_length;
        uint16_t data_length;
    };
    static_assert(sizeof(Sorted) == 32);
    std::string_view key_of(const Entry& e) const;
    std::string_view key_of(const Sorted& e) const;
    void put_slot(uint32_t entry);

    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
    // Open addressing: the hash's high half, then entry index + 1 (0 empty).
    std::vector<uint64_t> slots_;
    std::vector<Sorted> order_;
    std::vector<uint64_t> stored_;  // the filter: 64-byte blocks of bits
    bool covers_ = false;
};

}  // namespace recman::detail
