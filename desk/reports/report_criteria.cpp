// The run-time criteria record: its key and defaults, reading it over the
// defaults, writing or deleting it, and checking its activity expression
// word by word and then with the activity formula's compiler.
#include "desk/reports/report_criteria.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/fatal/file_error.h"
#include "lib/files/file_table.h"
#include "lib/messages/message_numbers.h"
#include "lib/messages/messages.h"
#include "lib/records/record_io.h"
#include "lib/records/record_text.h"
#include "tasks/selection/condition_compiler.h"

namespace {

// This spans the device, printer code and file name, 1 + 6 + 30 = 37 bytes, and stops short of
// copies, so the number of copies never keeps a record from counting as defaults.
constexpr size_t kDeviceToFileEnd = offsetof(ReportCriteria, copies) - offsetof(ReportCriteria, output_device);

// A zero byte separates words as a blank does, so a zero-filled expression holds no words and
// passes.
bool is_separator(char c) { return c == ' ' || c == '\0' || c == '(' || c == ')'; }
bool allowed_character(char c) { return (c >= 'A' && c <= 'Z') || c == '&' || c == '|' || is_separator(c); }

// The faults of one word (no separator in it): each character that is not
// allowed, then the word itself ("A7" shows both).
int check_word(const std::string& word, const ConditionLine* conditions) {
    int faults = 0;
    for (char c : word) {
        if (allowed_character(c)) continue;
        show_message_box(kMsgExpressionCharacter, c);
        ++faults;
    }
    // A lone "&" or "|" lies outside A to Z and adds no fault. A lone "7" was already counted in
    // the loop, so it is not reported twice. A letter picks its condition by position, 'A' being
    // conditions[0].
    if (word.size() == 1) {
        const char c = word[0];
        if (c < 'A' || c > 'Z' || conditions[c - 'A'].field_number != 0) return faults;
        show_message_box(kMsgConditionWithoutField, c);
        return faults + 1;
    }
    if (word == "AND" || word == "OR") return faults;
    show_message_box(kMsgExpressionWord, word.c_str());
    return faults + 1;
}

}  // namespace

bool blank_or_zero(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != ' ' && bytes[i] != '\0') return false;
    return true;
}

CriteriaKey report_criteria_key(const char* code) {
    CriteriaKey key{};
    // The code is padded with blanks or cut to exactly six characters, so "AB" gives "RAB    02",
    // nine characters plus the terminator.
    std::snprintf(key.text, sizeof key.text, "R%-6.6s02", code);
    return key;
}

void preset_report_criteria(ReportCriteria& criteria, const char* code) {
    std::memset(&criteria, 0, sizeof criteria);
    criteria.length = kReportCriteriaSize;
    std::memcpy(criteria.key, report_criteria_key(code).text, kCriteriaKeySize);
    criteria.activity_order = 'A';
    criteria.copies = 1;
}

int16_t read_report_criteria(int handle, const char* code, ReportCriteria& criteria) {
    preset_report_criteria(criteria, code);
    // Only the fields are read: a record stored longer than they are (a
    // damaged length) is taken for them and never ends the program.
    return read_stored(handle, KeyText(report_criteria_key(code).text), &criteria, sizeof criteria, true);
}

bool criteria_at_defaults(const ReportCriteria& criteria) {
    // The conditions are not looked at: with a blank expression and the other fields at their
    // defaults, a record counts as defaults even if conditions are filled in, and storing it
    // deletes it.
    return blank_or_zero(criteria.expression, sizeof criteria.expression) && criteria.activity_order == 'A' &&
           blank_or_zero(&criteria.output_device, kDeviceToFileEnd);
}

int16_t delete_report_criteria(int handle, const ReportCriteria& criteria) {
    // The key in the record has no terminator, so it is copied into a zeroed buffer one byte
    // longer.
    char key[kCriteriaKeySize + 1] = {};
    std::memcpy(key, criteria.key, kCriteriaKeySize);
    return check_file_error("delete", handle, delete_record(handle, key));
}

int16_t store_report_criteria(int handle, ReportCriteria& criteria) {
    if (criteria_at_defaults(criteria)) {
        const int16_t st = delete_report_criteria(handle, criteria);
        // Having no stored record is the state wanted here, so a missing key counts as success.
        return st == recman::kKeyNotFound ? 0 : st;
    }
    criteria.length = kReportCriteriaSize;
    char key[kCriteriaKeySize + 1] = {};
    std::memcpy(key, criteria.key, kCriteriaKeySize);
    return check_file_error("write report crec", handle, write_record(handle, key, &criteria));
}

int check_criteria_expression(const char* expression, const ConditionLine* conditions) {
    int faults = 0;
    int depth = 0;
    bool unbalanced = false;
    std::string word;
    // The loop takes one step past the field and reads a blank there, so a word ending in the last
    // byte is still checked.
    for (size_t i = 0; i <= kFormulaSize; ++i) {
        const char c = i < kFormulaSize ? expression[i] : ' ';
        if (!is_separator(c)) {
            word += c;
            continue;
        }
        if (!word.empty()) faults += check_word(word, conditions);
        word.clear();
        if (c == '(') ++depth;
        // The flag catches a closing parenthesis that comes too early: ")A(" goes to -1 and back
        // to 0, which the final depth alone would accept.
        if (c == ')' && --depth < 0) unbalanced = true;
    }
    if (unbalanced || depth != 0) {
        show_message_box(kMsgExpressionParentheses);
        ++faults;
    }
    return faults;
}

bool criteria_expression_accepted(const ReportCriteria& criteria) {
    // The compiler runs only on an expression without faults in the word check.
    if (check_criteria_expression(criteria.expression, criteria.conditions) != 0) return false;
    char text[kFormulaSize + 1] = {};
    std::memcpy(text, criteria.expression, kFormulaSize);
    // The compiled form is dropped; only the status counts.
    CompiledCondition compiled{};
    return compile_selection_formula(text, compiled) == 0;
}
