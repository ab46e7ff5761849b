// Filling and reading the fixed text fields of stored records, and the
// key texts built from them.
#include "lib/records/record_text.h"

#include <algorithm>
#include <cstring>

// Fills and reads blank-padded fields, and builds keys with the same padding, because a key has to
// match the stored field byte for byte. The reading functions return views into the caller's
// field, valid only while that field is unchanged. KeyText cuts what does not fit and does not
// report it.
void put_text(char* field, size_t width, std::string_view text) {
    const size_t n = std::min(width, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', width - n);
}

std::string_view field_text(const char* field, size_t width) {
    while (width > 0 && (field[width - 1] == ' ' || field[width - 1] == '\0')) --width;
    return {field, width};
}

std::string_view record_id_text(const char* field, size_t width) {
    // Ends the text at the first zero byte, which field_text does not: bytes behind an inner zero
    // are dropped here.
    width = strnlen(field, width);
    std::string_view text = field_text(field, width);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

bool field_is_blank(const char* field, size_t width) {
    return field_text(field, width).empty();
}

KeyText& KeyText::add(std::string_view bytes) {
    const size_t n = std::min(bytes.size(), static_cast<size_t>(kKeyBufferSize) - length_);
    std::memcpy(text_ + length_, bytes.data(), n);
    length_ += n;
    text_[length_] = '\0';
    return *this;
}

KeyText& KeyText::add_padded(std::string_view text, size_t width) {
    const size_t n = std::min(width, static_cast<size_t>(kKeyBufferSize) - length_);
    put_text(text_ + length_, n, text);
    length_ += n;
    text_[length_] = '\0';
    return *this;
}

KeyText& KeyText::add_byte(uint8_t byte) {
    return add(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}
