// Code descriptions and the amount as the listings and the print-out show them.
#include "desk/activities/activity_text.h"

#include <cstring>

#include "lib/dates/display_formats.h"
#include "lib/fatal/file_error.h"
#include "lib/records/code_record.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"

namespace {
constexpr double kLargestAmount = 9999999.0;
constexpr int kAmountDigits = 7;
constexpr int kAmountDecimals = 2;
constexpr size_t kCodeSize = 3;
}  // namespace

// Starts from question marks and replaces them when the read gives status 0, so a nonzero status
// that check_file_error hands back leaves them standing. Zero bytes in the stored description come
// out as blanks, which keeps the text 20 characters wide.
std::string code_description_text(int code_handle, char table, const char* code, const char* operation) {
    std::string text(kCodeDescriptionWidth, '?');
    CodeRecord record;
    std::memset(&record, 0, sizeof record);
    const int16_t st = check_file_error(operation, code_handle,
                                        read_code(code_handle, table, std::string_view(code, kCodeSize), record));
    if (st == 0) text.assign(record.description, kCodeDescriptionWidth);
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

std::string optional_code_description(int code_handle, char table, const char* code, const char* operation) {
    if (field_is_blank(code, kCodeSize)) return std::string(kCodeDescriptionWidth, ' ');
    return code_description_text(code_handle, table, code, operation);
}

// Copies the amount out and back with memcpy, so the record's field need not be aligned for a
// double. Exactly 9999999 still shows; 10000000 becomes 0 both in the text and in the caller's
// record.
std::string activity_amount_text(ActivityRecord& a) {
    double amount;
    std::memcpy(&amount, &a.amount, sizeof amount);
    if (amount > kLargestAmount || amount < -kLargestAmount) {
        amount = 0.0;
        std::memcpy(&a.amount, &amount, sizeof amount);
    }
    return format_number(kAmountDigits, kAmountDecimals, amount);
}
