// The current position of one position block on one key path (or in the
// physical order of the step operations), and its read-ahead: a window of
// neighbouring records fetched in one statement, served by get next,
// previous, direct and the seeks whose answer lies inside it while the
// file's change counter says nothing changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recman/file_store.h"

namespace recman::detail {

// Where a position lies in the order (key, address) of its path.
struct Position {
    enum Kind { kNone, kBeforeAll, kAfterAll, kAt } kind = kNone;
    std::string key;
    int64_t address = 0;       // on the record, or the gap just after (key, address)
    bool on_record = false;
};

enum class Seek { kEqual, kGreater, kGreaterOrEqual, kLess, kLessOrEqual, kFirst, kLast };

class Cursor {
public:
    int path() const { return path_; }
    const Position& position() const { return pos_; }
    // The record the position is on, or 0.
    uint32_t current_address() const {
        return pos_.kind == Position::kAt && pos_.on_record ? static_cast<uint32_t>(pos_.address) : 0;
    }
    // On a record inserted into a batch that has not been written yet: its
    // address is known only once it is (place() again then).
    bool unplaced() const { return pos_.kind == Position::kAt && pos_.on_record && pos_.address == 0; }
    // The filter of the step operations; a change drops the window.
    void set_filter(const StepFilter* filter);

    // Each returns a status; on 0 `row` is the record now current.
    int seek(FileStore& store, int path, Seek how, const std::string& key, const Row*& row);
    int step(FileStore& store, bool forward, const Row*& row);
    int direct(FileStore& store, int path, uint32_t address, const Row*& row);

    // After this block's own writes.
    void place(int path, const std::string& key, uint32_t address);
    void leave_record() { pos_.on_record = false; drop(); }
    void clear() { pos_ = Position{}; path_ = -1; drop(); }
    void drop() { count_ = 0; }

private:
    bool window_usable(FileStore& store) const;
    int load(FileStore& store, bool forward, const Position& from, int limit);
    const Row& take(int index);
    // A seek answered from the window: false when the window cannot tell.
    bool seek_in_window(FileStore& store, Seek how, const std::string& key, int& status, const Row*& row);

    int path_ = -1;
    Position pos_;
    // The window: rows_[0..count_) in ascending order; index_ is the current
    // row, or with gap_ the row just after the position (count_ past the end).
    std::vector<Row> rows_;
    size_t count_ = 0;
    int index_ = 0;
    bool gap_ = false;           // between rows: index_ is the row after the gap
    bool start_known_ = false;   // nothing lies before rows_[0]
    bool end_known_ = false;     // nothing lies after rows_[count_-1]
    // A forward load's bound: nothing lies between it and rows_[0].
    bool low_known_ = false;
    Position low_;
    uint64_t version_ = 0;
    int limit_ = 0;
    bool filtered_ = false;
    StepFilter filter_{};
};

}  // namespace recman::detail
