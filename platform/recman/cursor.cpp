// Positioning and stepping with a read-ahead window. A step that stays in
// the window costs no SQL, and neither does a seek whose answer the window
// already holds (a walk that starts again a little further on, as a walk of
// one contact's activities after another's does); the window grows while a
// walk goes on in one direction and is dropped whenever the file's change
// counter moves.
#include "platform/recman/cursor.h"

#include <algorithm>

namespace recman::detail {
namespace {

constexpr int kFirstWindow = 8;
constexpr int kLargestWindow = 256;
constexpr size_t kWindowBytes = 256 * 1024;
constexpr int kNoPath = -1;

// The order of (key, address) on a path.
int compare(const std::string& a_key, int64_t a_address, const std::string& b_key, int64_t b_address) {
    if (const int c = a_key.compare(b_key); c != 0) return c < 0 ? -1 : 1;
    return a_address < b_address ? -1 : (a_address > b_address ? 1 : 0);
}

// Where the point (key, address) lies against a position of the same path:
// negative when the position comes first.
int compare(const Position& p, const std::string& key, int64_t address) {
    if (p.kind == Position::kBeforeAll) return -1;
    if (p.kind == Position::kAfterAll) return 1;
    return compare(p.key, p.address, key, address);
}

}  // namespace

bool Cursor::window_usable(FileStore& store) const {
    return count_ > 0 && version_ == store.counter().value();
}

const Row& Cursor::take(int index) {
    index_ = index;
    gap_ = false;
    const Row& r = rows_[static_cast<size_t>(index)];
    pos_.kind = Position::kAt;
    pos_.key = r.key;
    pos_.address = r.address;
    pos_.on_record = true;
    return r;
}

int Cursor::load(FileStore& store, bool forward, const Position& from, int limit) {
    count_ = 0;
    version_ = store.counter().value();  // read before the rows: a later write moves it
    start_known_ = end_known_ = low_known_ = false;
    if (from.kind == (forward ? Position::kAfterAll : Position::kBeforeAll)) return kOk;
    bool stopped = false;
    int s;
    if (path_ == kPhysicalPath) {
        const int64_t address = from.kind == Position::kAt ? from.address : (forward ? 0 : kAfterAll);
        // A filtered fetch that another station interrupted before it took a
        // row looks again; under writes that never stop, it settles for what
        // it sees.
        constexpr int kLooks = 4;
        for (int look = 1;; ++look) {
            s = store.fetch(path_, forward, nullptr, address, limit, rows_, count_, filtered_ ? &filter_ : nullptr,
                            &stopped, look < kLooks);
            if (s != kOk || !stopped || count_ > 0) break;
            version_ = store.counter().value();
        }
    } else {
        const std::string* key = from.kind == Position::kAt ? &from.key : nullptr;
        s = store.fetch(path_, forward, key, from.address, limit, rows_, count_);
    }
    if (s != kOk) {
        count_ = 0;
        return s;
    }
    const bool short_read = !stopped && static_cast<int>(count_) < limit;
    gap_ = true;
    if (forward) {
        end_known_ = short_read;
        index_ = 0;
        low_known_ = path_ >= 0;
        if (low_known_) low_ = from;
    } else {
        std::reverse(rows_.begin(), rows_.begin() + static_cast<long>(count_));
        start_known_ = short_read;
        index_ = static_cast<int>(count_);
    }
    return kOk;
}

// Only seeks forward from a point: equal, greater or equal, greater. The
// window answers when the point lies between its bound and its last row
// (or past that row, when nothing follows it).
bool Cursor::seek_in_window(FileStore& store, Seek how, const std::string& key, int& status, const Row*& row) {
    if (!low_known_ || !window_usable(store)) return false;
    int64_t address;
    switch (how) {
    case Seek::kEqual: case Seek::kGreaterOrEqual: address = 0; break;
    case Seek::kGreater: address = kAfterAll; break;
    default: return false;
    }
    if (compare(low_, key, address) > 0) return false;
    const auto first_after = std::partition_point(rows_.begin(), rows_.begin() + static_cast<long>(count_),
                                                  [&](const Row& r) { return compare(r.key, r.address, key, address) <= 0; });
    const size_t i = static_cast<size_t>(first_after - rows_.begin());
    if (i == count_ && !end_known_) return false;
    if (i < count_ && (how != Seek::kEqual || rows_[i].key == key)) {
        row = &take(static_cast<int>(i));
        status = kOk;
        return true;
    }
    // The point lies in the gap before row i: a step forward comes to it.
    pos_ = Position{Position::kAt, key, address, false};
    index_ = static_cast<int>(i);
    gap_ = true;
    status = how == Seek::kEqual ? kKeyNotFound : kEndOfFile;
    return true;
}

int Cursor::seek(FileStore& store, int path, Seek how, const std::string& key, const Row*& row) {
    if (path == path_ && path >= 0) {
        int status = kOk;
        if (seek_in_window(store, how, key, status, row)) return status;
    }
    path_ = path;
    limit_ = kFirstWindow;
    Position from;
    from.kind = Position::kAt;
    from.key = key;
    bool forward = true;
    switch (how) {
    case Seek::kEqual: case Seek::kGreaterOrEqual: from.address = 0; break;
    case Seek::kGreater: from.address = kAfterAll; break;
    case Seek::kLess: from.address = 0; forward = false; break;
    case Seek::kLessOrEqual: from.address = kAfterAll; forward = false; break;
    case Seek::kFirst: from = Position{Position::kBeforeAll, {}, 0, false}; break;
    case Seek::kLast: from = Position{Position::kAfterAll, {}, 0, false}; forward = false; break;
    }
    int s = load(store, forward, from, how == Seek::kEqual ? 1 : limit_);
    if (s != kOk) {
        clear();
        return s;
    }
    pos_ = from;
    if (how == Seek::kEqual && (count_ == 0 || rows_[0].key != key)) return kKeyNotFound;
    if (count_ == 0) return kEndOfFile;
    row = &take(forward ? 0 : static_cast<int>(count_) - 1);
    return kOk;
}

int Cursor::step(FileStore& store, bool forward, const Row*& row) {
    if (pos_.kind == Position::kNone || path_ == kNoPath) return kInvalidPositioning;
    if (window_usable(store)) {
        const int next = gap_ ? (forward ? index_ : index_ - 1) : index_ + (forward ? 1 : -1);
        if (next >= 0 && next < static_cast<int>(count_)) {
            row = &take(next);
            return kOk;
        }
        if (forward ? end_known_ : start_known_) return kEndOfFile;
        if (!rows_.empty() && count_ > 0) {
            const size_t bytes = std::max<size_t>(rows_[0].data.size(), 1);
            limit_ = static_cast<int>(std::min<size_t>(kWindowBytes / bytes, static_cast<size_t>(limit_) * 2));
        }
    } else {
        limit_ = kFirstWindow;
    }
    limit_ = std::clamp(limit_, 1, kLargestWindow);
    const Position from = pos_;
    int s = load(store, forward, from, limit_);
    if (s != kOk) return s;
    if (count_ == 0) return kEndOfFile;
    row = &take(forward ? 0 : static_cast<int>(count_) - 1);
    return kOk;
}

int Cursor::direct(FileStore& store, int path, uint32_t address, const Row*& row) {
    if (path == path_ && window_usable(store)) {
        if (index_ >= 0 && index_ < static_cast<int>(count_) && rows_[static_cast<size_t>(index_)].address == address) {
            row = &take(index_);
            return kOk;
        }
        for (size_t i = 0; i < count_; ++i)
            if (rows_[i].address == address) {
                row = &take(static_cast<int>(i));
                return kOk;
            }
    }
    const uint64_t version = store.counter().value();
    // Read into a buffer kept from the last direct read (the row's old one,
    // swapped out below), so that a walk of gets by address allocates nothing.
    static std::string data;
    bool placeholder = false;
    if (int s = store.read(address, data, placeholder); s != kOk) return s;
    path_ = path;
    limit_ = kFirstWindow;
    count_ = 0;
    version_ = version;
    start_known_ = end_known_ = low_known_ = false;
    if (rows_.empty()) rows_.emplace_back();
    Row& r = rows_[0];
    r.data.swap(data);
    r.address = address;
    r.placeholder = placeholder;
    row = &r;
    if (path == kPhysicalPath) {
        r.key.clear();
    } else if (!store.record_key(path, reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size(), r.key)) {
        pos_ = Position{};  // a null key has no place on this path
        return kOk;
    }
    count_ = 1;
    take(0);
    return kOk;
}

void Cursor::place(int path, const std::string& key, uint32_t address) {
    path_ = path;
    pos_.kind = Position::kAt;
    pos_.key = key;
    pos_.address = address;
    pos_.on_record = true;
    drop();
}

void Cursor::set_filter(const StepFilter* filter) {
    filtered_ = filter != nullptr;
    filter_ = filter ? *filter : StepFilter{};
    drop();
}

}  // namespace recman::detail
