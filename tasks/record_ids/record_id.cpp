// normalize_record_id: blanks out, then left- or right-justified by
// LEFTJUST / RIGHTJUST, or by default letters and signs kept at the left
// and the rest right-aligned after them.
#include "tasks/record_ids/record_id.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/screen/screen_output.h"
#include "lib/settings/national_style.h"
#include "lib/settings/run_settings.h"

namespace {

constexpr char kPrefixSigns[] = "!@#$%^&*-+|<>?_=\\/.";

bool prefix_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c != 0 && std::strchr(kPrefixSigns, c) != nullptr);
}

bool all_digits(const std::string& s) {
    for (unsigned char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The id's text without blanks: trailing blanks and control characters,
// leading blanks, then the blanks between characters.
std::string squeezed(const char* id) {
    std::string s(id, strnlen(id, kRecordIdLength));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string right_aligned(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string left_aligned(const std::string& s, size_t width) {
    std::string out = s;
    out.resize(width > s.size() ? width : s.size(), ' ');
    return out;
}

std::string justified(const std::string& s) {
    if (leftjust_set())
        return all_digits(s) ? right_aligned(s, kRecordIdLength) : left_aligned(s, kRecordIdLength);
    if (rightjust_set()) return right_aligned(s, kRecordIdLength);
    size_t n = 0;
    while (n < s.size() && prefix_char(static_cast<unsigned char>(s[n]))) ++n;
    std::string suffix;
    for (size_t i = n; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) > ' ') suffix += s[i];
    return s.substr(0, n) + right_aligned(suffix, kRecordIdLength - n);
}

}  // namespace

void normalize_record_id(char* id, int row, int column) {
    std::string result = justified(squeezed(id));
    result.resize(kRecordIdLength, ' ');
    std::memcpy(id, result.data(), kRecordIdLength);
    if (row != 0 && column != 0) write_text_at(row, column, run_settings().data_colour, result.c_str(), 0);
}
