// The checked formatter: walks the format, takes one typed argument per
// conversion and formats each through fmt::sprintf, which refuses a
// conversion whose argument is of another type. Texts for "%s" are padded
// and cut here, byte for byte, because stored texts are code page 437 and
// fmt would count their bytes as UTF-8 characters.
#include "lib/messages/message_format.h"

#include <fmt/printf.h>

#include <cstring>
#include <exception>

namespace {

// Widths and precisions beyond the text's room can never be shown and
// would only make fmt build a huge string.
constexpr int64_t kMaxFieldSize = kMessageTextMax;
constexpr int64_t kMaxTextPrecision = 65535;

class BoundedOutput {
public:
    BoundedOutput(char* out, size_t size) : out_(out), room_(size ? size - 1 : 0) {}
    void add(std::string_view s) {
        size_t n = s.size() < room_ - used_ ? s.size() : room_ - used_;
        if (n == 0) return;
        std::memcpy(out_ + used_, s.data(), n);
        used_ += n;
    }
    void add(char c, size_t count) {
        while (count-- > 0 && used_ < room_) out_[used_++] = c;
    }
    void finish() { out_[used_] = '\0'; }

private:
    char* out_;
    size_t room_;
    size_t used_ = 0;
};

struct Conversion {
    std::string flags;
    int64_t width = -1;       // -1: none
    int64_t precision = -1;   // -1: none
    std::string length;       // h, hh, l, ll, L, j, z, t
    char type = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a number of digits at pos; false when it runs past limit.
bool read_number(std::string_view f, size_t* pos, int64_t limit, int64_t* value) {
    int64_t v = 0;
    while (*pos < f.size() && is_digit(f[*pos])) {
        v = v * 10 + (f[*pos] - '0');
        if (v > limit) return false;
        ++*pos;
    }
    *value = v;
    return true;
}

class ArgumentCursor {
public:
    explicit ArgumentCursor(MessageArgs args) : args_(args) {}
    const MessageArg* next() { return index_ < args_.size() ? &args_[index_++] : nullptr; }

private:
    MessageArgs args_;
    size_t index_ = 0;
};

// A '*' takes an integer argument, as printf does.
bool star_value(ArgumentCursor& cursor, int64_t* value) {
    const MessageArg* a = cursor.next();
    if (a == nullptr || a->kind() != MessageArg::Kind::Integer) return false;
    *value = a->integer();
    return true;
}

// Parses the conversion after '%' at *pos; false for one a data file may
// not use or that lacks its '*' arguments.
bool parse_conversion(std::string_view f, size_t* pos, ArgumentCursor& cursor, Conversion* c) {
    size_t i = *pos;
    while (i < f.size() && std::strchr("-+ #0", f[i]) != nullptr && f[i] != '\0') c->flags += f[i++];
    if (i < f.size() && f[i] == '*') {
        ++i;
        int64_t w = 0;
        if (!star_value(cursor, &w)) return false;
        if (w < 0) {
            c->flags += '-';
            w = -w;
        }
        c->width = w;
    } else if (i < f.size() && is_digit(f[i])) {
        if (!read_number(f, &i, kMaxFieldSize, &c->width)) return false;
    }
    if (c->width > kMaxFieldSize) return false;
    if (i < f.size() && f[i] == '.') {
        ++i;
        if (i < f.size() && f[i] == '*') {
            ++i;
            int64_t p = 0;
            if (!star_value(cursor, &p)) return false;
            c->precision = p < 0 ? -1 : p;
        } else {
            c->precision = 0;
            if (!read_number(f, &i, kMaxTextPrecision, &c->precision)) return false;
        }
        if (c->precision > kMaxTextPrecision) return false;
    }
    while (i < f.size() && std::strchr("hlLjzt", f[i]) != nullptr && f[i] != '\0') c->length += f[i++];
    if (i >= f.size()) return false;
    c->type = f[i++];
    if (std::strchr("diouxXcfFeEgGaAs", c->type) == nullptr || c->type == '\0') return false;
    *pos = i;
    return true;
}

// "%s" of a text: cut to the precision and padded to the width in bytes.
void add_text(BoundedOutput& out, const Conversion& c, std::string_view text) {
    if (c.precision >= 0 && static_cast<size_t>(c.precision) < text.size())
        text = text.substr(0, static_cast<size_t>(c.precision));
    size_t pad = c.width > static_cast<int64_t>(text.size()) ? static_cast<size_t>(c.width) - text.size() : 0;
    bool left = c.flags.find('-') != std::string::npos;
    if (!left) out.add(' ', pad);
    out.add(text);
    if (left) out.add(' ', pad);
}

// Any other conversion through fmt, which throws when the argument's type
// does not fit the conversion.
bool add_formatted(BoundedOutput& out, const Conversion& c, const MessageArg& a) {
    if (c.precision > kMaxFieldSize && c.type != 's') return false;
    std::string spec = "%" + c.flags;
    if (c.width >= 0) spec += std::to_string(c.width);
    if (c.precision >= 0) spec += "." + std::to_string(c.precision);
    spec += c.length;
    spec += c.type;
    try {
        std::string s;
        switch (a.kind()) {
            case MessageArg::Kind::Integer: s = fmt::sprintf(spec, static_cast<long long>(a.integer())); break;
            case MessageArg::Kind::Real: s = fmt::sprintf(spec, a.real()); break;
            case MessageArg::Kind::Text: s = fmt::sprintf(spec, a.text()); break;
        }
        out.add(s);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

MessageArg::MessageArg(const char* text) : kind_(Kind::Text), text_(text ? std::string_view(text) : std::string_view()) {}

MessageArg MessageArg::field(const char* data, size_t width) {
    if (data == nullptr) return MessageArg(std::string_view());
    const void* nul = std::memchr(data, '\0', width);
    size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : width;
    return MessageArg(std::string_view(data, n));
}

bool format_message_text(std::string_view format, MessageArgs args, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return false;
    BoundedOutput result(out, out_size);
    ArgumentCursor cursor(args);
    size_t i = 0;
    while (i < format.size()) {
        size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) percent = format.size();
        result.add(format.substr(i, percent - i));
        if (percent >= format.size()) break;
        i = percent + 1;
        if (i < format.size() && format[i] == '%') {
            result.add("%");
            ++i;
            continue;
        }
        Conversion c;
        const MessageArg* a = nullptr;
        bool ok = parse_conversion(format, &i, cursor, &c) && (a = cursor.next()) != nullptr;
        if (ok) {
            if (c.type == 's' && a->kind() == MessageArg::Kind::Text) add_text(result, c, a->text());
            else ok = add_formatted(result, c, *a);
        }
        if (!ok) {
            out[0] = '\0';
            return false;
        }
    }
    result.finish();
    return true;
}
