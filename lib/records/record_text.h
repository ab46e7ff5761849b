// Text fields of stored records (fixed width, blank-padded, not terminated)
// and the key texts that the file layer takes. Owns nothing but the rules
// for filling and reading such fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/files/key_sizes.h"

// Fills a fixed field with text, cut to its width and padded with blanks.
void put_text(char* field, size_t width, std::string_view text);
template <size_t N>
void put_text(char (&field)[N], std::string_view text) { put_text(field, N, text); }

// A field's text without its trailing blanks and zero bytes.
std::string_view field_text(const char* field, size_t width);
template <size_t N>
std::string_view field_text(const char (&field)[N]) { return field_text(field, N); }

// The field's text without its leading blanks as well: a record number,
// right-aligned in its field, as a message shows it.
std::string_view record_id_text(const char* field, size_t width);
template <size_t N>
std::string_view record_id_text(const char (&field)[N]) { return record_id_text(field, N); }

// True when the field holds only blanks and zero bytes (no date, no code).
bool field_is_blank(const char* field, size_t width);
template <size_t N>
bool field_is_blank(const char (&field)[N]) { return field_is_blank(field, N); }

// A key built from record fields, handed to the file layer as text. The
// layer stops at the first zero byte and pads with zeros to the file's key
// length, so a zero byte may only stand where zero padding would follow.
class KeyText {
public:
    KeyText() = default;
    explicit KeyText(std::string_view text) { add(text); }
    // Appends bytes as they are (cut at the key buffer's size).
    KeyText& add(std::string_view bytes);
    KeyText& add(const char* field, size_t width) { return add(std::string_view(field, width)); }
    // Appends text blank-padded (or cut) to width.
    KeyText& add_padded(std::string_view text, size_t width);
    KeyText& add_byte(uint8_t byte);
    const char* c_str() const { return text_; }
    size_t size() const { return length_; }
    std::string_view bytes() const { return {text_, length_}; }
private:
    char text_[kKeyBufferSize + 1] = {};
    size_t length_ = 0;
};
