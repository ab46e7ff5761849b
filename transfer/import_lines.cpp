// The import's line and field readers and its date rules.
#include "transfer/import_lines.h"

#include <cstring>

#include "platform/dos/plain_file.h"

namespace {

// Turns import text into lines, fields and dates. The reader keeps the bytes read but not yet
// taken in one buffer: next_line takes them one at a time, fill drops the taken ones and reads the
// next block, and at a volume's end next_volume swaps the file underneath. The splitters then cut
// a line by commas and quotes or by fixed positions. The date functions rearrange characters by
// the text's length and do not check that the day exists.
constexpr size_t kBlock = 65536;
constexpr char kCtrlZ = 0x1A;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The first read goes to byte `at` of the file, because volume_start_ is 0 and position() counts
// from `at`.
void ImportTextReader::adopt(int fd, int64_t at) {
    close();
    fd_ = fd;
    offset_ = at;
    volume_start_ = 0;
    buffer_.clear();
    at_ = 0;
    ended_ = false;
}

void ImportTextReader::close() {
    if (fd_ >= 0) dos::close_block_file(fd_);
    fd_ = -1;
    buffer_.clear();
    at_ = 0;
    ended_ = true;
}

// The old file is closed only once the next one is open. The new volume starts behind the bytes
// still buffered: with offset_ 100 and 20 bytes untaken, its first byte is position 120.
bool ImportTextReader::next_volume() {
    if (!next_volume_) return false;
    const int fd = next_volume_();
    if (fd < 0) return false;
    if (fd_ >= 0) dos::close_block_file(fd_);
    fd_ = fd;
    volume_start_ = offset_ + static_cast<int64_t>(buffer_.size() - at_);
    return true;
}

// More bytes behind those not yet taken; false at the text's end.
bool ImportTextReader::fill() {
    for (;;) {
        if (fd_ < 0 || ended_) return false;
        // Dropping the taken bytes makes offset_ the position of the buffer's first byte, which
        // the read position below relies on.
        buffer_.erase(0, at_);
        at_ = 0;
        const size_t had = buffer_.size();
        buffer_.resize(had + kBlock);
        // Position within the current volume: at offset_ 120 with an empty buffer and
        // volume_start_ 120, the read begins at byte 0.
        const int64_t from = offset_ + static_cast<int64_t>(had) - volume_start_;
        const long n = dos::read_block(fd_, static_cast<long>(from), buffer_.data() + had, kBlock);
        buffer_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n > 0) return true;
        if (!next_volume()) {
            ended_ = true;
            return false;
        }
    }
}

LineRead ImportTextReader::next_line(std::string* line, std::string* raw, size_t limit) {
    line->clear();
    raw->clear();
    for (;;) {
        if (at_ >= buffer_.size() && !fill()) break;
        const char c = buffer_[at_];
        if (c == kCtrlZ) {
            // The volume ends here; what lies after the mark is not text.
            buffer_.erase(at_);
            // The buffer now ends at the mark, so the next pass fills from the new volume, and
            // `line` keeps what it has so far.
            if (next_volume()) continue;
            ended_ = true;
            buffer_.clear();
            at_ = 0;
            break;
        }
        ++at_;
        ++offset_;
        raw->push_back(c);
        if (c == '\n') {
            if (!line->empty() && line->back() == '\r') line->pop_back();
            // With a limit of 3070, a line of 3070 characters and CR LF passes; a 3072nd character
            // before the line feed stops the reading as too long.
            return line->size() > limit ? LineRead::kTooLong : LineRead::kLine;
        }
        line->push_back(c);
        // Past the limit and a CR: the reader stops inside the line, so
        // that no line of any length is held (the rest is rest()'s).
        if (line->size() > limit + 1) return LineRead::kTooLong;
    }
    if (raw->empty()) return LineRead::kEnd;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return line->size() > limit ? LineRead::kTooLong : LineRead::kLine;
}

// Dropping the callback is lasting: adopt does not bring it back, only on_volume_end does.
void ImportTextReader::rest(const std::function<void(const std::string&)>& put) {
    // The rest of this volume only: no further diskette is asked for.
    next_volume_ = nullptr;
    for (;;) {
        if (at_ >= buffer_.size() && !fill()) return;
        const size_t stop = buffer_.find(kCtrlZ, at_);
        const size_t end = stop == std::string::npos ? buffer_.size() : stop;
        put(buffer_.substr(at_, end - at_));
        offset_ += static_cast<int64_t>(end - at_);
        at_ = end;
        if (stop != std::string::npos) {
            ended_ = true;
            buffer_.clear();
            at_ = 0;
            return;
        }
    }
}

// The comparison is unsigned so that bytes from 128 up, the accented letters of DOS text, are not
// taken for control characters.
std::string_view trim_right(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

namespace {

// One field from `at`; *at ends after its separator (or at the end).
// false: a quote opened and never closed.
bool one_field(std::string_view line, size_t* at, size_t limit, std::string* out) {
    out->clear();
    size_t i = *at;
    size_t lead = i;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    if (lead < line.size() && line[lead] == '"') {
        // Quoted: up to the closing quote, a doubled quote one quote.
        i = lead + 1;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    if (out->size() < limit) out->push_back('"');
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            // Characters past the limit are dropped but still passed over, so that the closing
            // quote and the separator are found.
            if (out->size() < limit) out->push_back(c);
            ++i;
        }
        if (!closed) return false;
        // Text after the closing quote belongs to the field as written.
        std::string after;
        while (i < line.size() && line[i] != ',' && line[i] != '\r') after.push_back(line[i++]);
        // `"Smith" Jr ,` gives `Smith Jr`. Blanks inside the quotes are not trimmed.
        after = std::string(trim_right(after));
        for (char c : after)
            if (out->size() < limit) out->push_back(c);
    } else {
        while (i < line.size() && line[i] != ',' && line[i] != '\r') {
            if (out->size() < limit) out->push_back(line[i]);
            ++i;
        }
        *out = std::string(trim_right(*out));
        // An unquoted field keeps its leading blanks unless it holds a quote: `  5" pipe` becomes
        // `5" pipe`.
        if (out->find('"') != std::string::npos) {
            const size_t first = out->find_first_not_of(' ');
            out->erase(0, first == std::string::npos ? out->size() : first);
        }
    }
    *at = i < line.size() ? i + 1 : line.size() + 1;
    return true;
}

}  // namespace

FieldsRead split_delimited_fields(std::string_view line, size_t limit, std::vector<std::string>* fields) {
    fields->clear();
    if (line.empty()) return FieldsRead::kWhole;
    size_t at = 0;
    std::string field;
    // one_field leaves `at` behind the separator, or at size + 1 when the line ran out. So `A,`
    // yields two fields, the second empty, and `A` yields one.
    while (at <= line.size()) {
        if (!one_field(line, &at, limit, &field)) return FieldsRead::kOpenQuote;
        if (fields->size() == kMaxLineFields) return FieldsRead::kTooManyFields;
        fields->push_back(field);
    }
    return FieldsRead::kWhole;
}

bool split_delimited_tag(std::string_view line, std::string* tag, std::string_view* rest) {
    size_t at = 0;
    // When the tag is the whole line, `at` is size + 1, where substr would throw; the test below
    // gives an empty rest instead.
    if (!one_field(line, &at, kTagLimit, tag)) return false;
    *rest = at <= line.size() ? line.substr(at) : std::string_view();
    return true;
}

std::string fixed_value(std::string_view text, size_t start, size_t width) {
    // Position 0 would wrap around in start - 1. Position 4 with width 5 of "ABCDE" gives "DE".
    if (start == 0 || start > text.size()) return std::string();
    return std::string(text.substr(start - 1, width));
}

namespace {

// Two digits compared as text: 32 to 99 can be neither day nor month, so they must be the year.
bool above_31(std::string_view two) { return std::string_view(two) > std::string_view("31"); }
bool century(std::string_view two) { return two == "19" || two == "20"; }

}  // namespace

std::string normalize_import_date(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const std::string t(text);
    const std::string empty(8, '\0');
    if (t.size() == 6) {
        // "991231" passes here and "123199" at the next test, both giving "19991231". "010203"
        // passes neither, as its year cannot be told.
        if (above_31(t.substr(0, 2))) return "19" + t;
        if (above_31(t.substr(4, 2))) return "19" + t.substr(4, 2) + t.substr(0, 4);
        return empty;
    }
    if (t.size() == 8) {
        if (!is_digit(t[2])) {
            // Any separator will do, as long as both are the same character.
            if (t[2] != t[5]) return empty;
            if (above_31(t.substr(6, 2))) return "19" + t.substr(6, 2) + t.substr(0, 2) + t.substr(3, 2);
            if (above_31(t.substr(0, 2))) return "19" + t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2);
            return empty;
        }
        // In YYYYMMDD these two digits are the month, which cannot be 19 or 20, so the order of
        // the two tests is harmless.
        if (century(t.substr(4, 2))) return t.substr(4, 4) + t.substr(0, 4);
        if (century(t.substr(0, 2))) return t;
        return empty;
    }
    if (t.size() == 10) {
        if (century(t.substr(6, 2))) return t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2);
        if (century(t.substr(0, 2))) return t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
        return empty;
    }
    return empty;
}

std::string update_path_date(std::string_view text, bool fixed) {
    const std::string t(text);
    // "123149" becomes "20491231" and "123150" becomes "19501231".
    auto with_century = [](const std::string& yy) { return std::string(yy >= "50" ? "19" : "20") + yy; };
    if (t.size() == 6) return with_century(t.substr(4, 2)) + t.substr(0, 4);
    if (t.size() == 8) {
        if (fixed || !is_digit(t[2])) return with_century(t.substr(6, 2)) + t.substr(0, 2) + t.substr(3, 2);
        return t.substr(4, 4) + t.substr(0, 4);
    }
    if (t.size() == 10) return t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2);
    return t;
}

// The result has eight characters on every path, which the callers rely on when they copy eight
// bytes from it.
std::string activity_line_date(std::string_view text) {
    const std::string t(text);
    if (t.size() == 6) return "19" + t.substr(4, 2) + t.substr(0, 4);
    if (t.size() == 8) return t.substr(4, 4) + t.substr(0, 4);
    if (t.size() == 10) return t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2);
    return std::string(8, ' ');
}
