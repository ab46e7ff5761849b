// Reading import text: DOS text lines (CR LF one line end, Ctrl-Z the end)
// read from a file with the offset each line starts at and its raw bytes,
// the comma-delimited fields of a line, the fixed-field values of a line,
// and the date texts an import line may carry. A line that cannot be read
// whole (an open quote, too many fields, too long) is told as such, so
// that it reaches the reject file and no record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kFixedLineLimit = 3070;        // "FFF": longer lines end the file
constexpr size_t kDelimitedLineLimit = 65536;   // "ACD": longer lines end the file too
constexpr size_t kMaxLineFields = 199;

// Field limits of the comma-delimited reader, by what is read.
constexpr size_t kTagLimit = 10;
constexpr size_t kRecordFieldLimit = 84;
constexpr size_t kDescriptionFieldLimit = 17;
constexpr size_t kCodeFieldLimit = 24;
constexpr size_t kActivityFieldLimit = 24;
constexpr size_t kCommentFieldLimit = 80;

enum class LineRead {
    kLine,       // a line is in hand (the last one may lack its line end)
    kEnd,        // the end of the text: nothing more
    kTooLong,    // a line longer than the limit: the reader stands inside it
};

// DOS text lines from a file, read in blocks.
class ImportTextReader {
public:
    ImportTextReader() = default;
    ImportTextReader(const ImportTextReader&) = delete;
    ImportTextReader& operator=(const ImportTextReader&) = delete;
    ~ImportTextReader() { close(); }

    // Takes over an open descriptor (read from offset `at`).
    void adopt(int fd, int64_t at = 0);
    // At the end of a volume (its end or Ctrl-Z) the reader asks this for
    // the descriptor of the next volume (-1: the text ends there); what
    // it reads goes on where the last volume stopped, inside a line too,
    // and positions count on over the volumes.
    void on_volume_end(std::function<int()> next) { next_volume_ = std::move(next); }
    void close();
    bool is_open() const { return fd_ >= 0; }

    // The next line without its line end; *raw gets its bytes as they
    // stand in the file, line end included. `limit`: longest line taken.
    LineRead next_line(std::string* line, std::string* raw, size_t limit);
    // Where the next line begins.
    int64_t position() const { return offset_; }
    // The rest of the file from the reader's place up to its end or
    // Ctrl-Z, raw, in blocks handed to `put` (for the reject file when an
    // import ends early); memory stays one block whatever the file holds.
    void rest(const std::function<void(const std::string&)>& put);

private:
    bool fill();
    bool next_volume();          // the volume ended: the next one open
    int fd_ = -1;
    int64_t offset_ = 0;         // position of buffer_[at_], counted over the volumes
    int64_t volume_start_ = 0;   // position of the current volume's first byte
    std::function<int()> next_volume_;
    std::string buffer_;
    size_t at_ = 0;
    bool ended_ = false;         // Ctrl-Z met or the file's end read
};

// A line split into comma-delimited fields.
enum class FieldsRead {
    kWhole,
    kOpenQuote,      // a quoted field has no closing quote
    kTooManyFields,  // more than kMaxLineFields fields
};
// The fields of `line` from `from` (bytes), each cut to `limit`
// characters of its text: quotes around a field removed, doubled quotes
// inside undoubled, trailing blanks and control characters removed, and
// leading blanks too where the field is quoted. A lone CR outside quotes
// ends a field as a comma does. An empty line has no fields.
FieldsRead split_delimited_fields(std::string_view line, size_t limit, std::vector<std::string>* fields);

// The first field of a comma-delimited line (its tag, cut to kTagLimit)
// and the rest of the line after it (empty when the tag is the whole
// line). false when the tag's quote is never closed.
bool split_delimited_tag(std::string_view line, std::string* tag, std::string_view* rest);

// "FFF": `width` characters from position `start` (from 1) of the text,
// the part past its end empty.
std::string fixed_value(std::string_view text, size_t start, size_t width);

// The normal date rule: YYMMDD, MMDDYY, MM/DD/YY, YY/MM/DD, MMDDYYYY,
// YYYYMMDD, MM/DD/YYYY and YYYY/MM/DD, two-digit years from 32 in the
// 1900s, become YYYYMMDD; anything else eight zero bytes.
std::string normalize_import_date(std::string_view text);
// The update-every-match rule: MMDDYY and MM/DD/YY with the century by
// the year (below 50: 2000s), MMDDYYYY (`fixed`: every 8-character text
// is MM/DD/YY) and MM/DD/YYYY; other lengths stay as they are.
std::string update_path_date(std::string_view text, bool fixed);
// An activity line's date: MMDDYY ("19"), MMDDYYYY, MM/DD/YYYY; other
// lengths give an empty date (eight blanks).
std::string activity_line_date(std::string_view text);

// Trailing blanks and control characters off.
std::string_view trim_right(std::string_view text);
