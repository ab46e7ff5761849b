// The checked formatter of message texts. A text of MESSAGES.SYS is a
// printf format read from a data file, so its conversions are checked one
// by one against typed arguments (fmt::sprintf does the type check) and the
// result is bounded; a text that does not fit its arguments is refused,
// never read or written past them.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The longest formatted text (the 133-byte buffer with its terminator).
constexpr int kMessageTextMax = 132;

// One argument of a message: an integer, a real or a text. Characters
// (drive letters, a condition letter) are integers, for "%c".
class MessageArg {
public:
    enum class Kind { Integer, Real, Text };

    MessageArg() = default;
    template <std::integral T>
    MessageArg(T value) : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)) {}
    template <std::floating_point T>
    MessageArg(T value) : kind_(Kind::Real), real_(static_cast<double>(value)) {}
    // A zero-terminated text; nullptr is an empty text.
    MessageArg(const char* text);
    MessageArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    MessageArg(const std::string& text) : kind_(Kind::Text), text_(text) {}

    // A fixed-width, blank-padded field of a record: at most width bytes,
    // fewer when a NUL comes first. Never reads past the field.
    static MessageArg field(const char* data, size_t width);

    Kind kind() const { return kind_; }
    int64_t integer() const { return integer_; }
    double real() const { return real_; }
    std::string_view text() const { return text_; }

private:
    Kind kind_ = Kind::Integer;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string_view text_;
};

using MessageArgs = std::span<const MessageArg>;

// Formats format with args into out (out_size bytes, at most out_size - 1
// characters kept, always terminated). Returns true when every conversion
// had an argument of a fitting type; false (out then empty) when one had
// none, the types differ, a width or precision is beyond the text's room,
// or the conversion is one a data file may not use (%n, %p, positional
// "%1$d"). Extra arguments are ignored, as printf does.
bool format_message_text(std::string_view format, MessageArgs args, char* out, size_t out_size);
