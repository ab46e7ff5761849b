// The calculated-field formula compiler and evaluator. The compiler keeps
// the class of the last item written and one pending token; the evaluator
// has no precedence, only groups.
#include "reports/calc_formula.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/dates/calendar.h"
#include "lib/dates/date_messages.h"
#include "lib/records/record_text.h"
#include "reports/report_dictionary.h"

namespace {

// Compiles the text of a calculated field and works out the result. The compiler reads one
// character at a time, collects plain ones in a token, and turns that into a constant or, inside
// brackets, a field number, with last_ deciding what may come next. The evaluator applies each
// operand as soon as it is read, so 2+3*4 gives 20, and gets field values through field_as_number.
// Both sides depend on the same item bytes and group limit, so a change to either must be made in
// both.
constexpr size_t kMaxToken = 20;

// After kStart, kOperator and kOpen an operand is due; after the other three an operator or a
// closing parenthesis.
enum class Last { kStart, kField, kConstant, kOperator, kOpen, kClose };

bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

class FormulaCompiler {
public:
    FormulaCompiler(CompiledFormula& out, const ReportDictionary& dictionary, bool attended)
        : out_(out), dictionary_(dictionary), attended_(attended) {
        // Zero is no item byte, so an evaluation that reaches unwritten code stops there.
        std::memset(out_.code, 0, sizeof out_.code);
    }

    int compile(const char* text) {
        // All positions are read: a zero byte counts as a blank and does not end the text.
        for (size_t i = 0; i < kFormulaTextSize; ++i)
            if (!step(text[i])) return 1;
        if (in_bracket_) {
            fail(kMsgFormulaBracketOpen);
            return 1;
        }
        // A constant that runs up to the last position has no character after it to end it, so it
        // is written here.
        if (!flush_token() || !put(kFormulaEnd)) return 1;
        return open_groups_;
    }

private:
    bool operand_may_follow() const { return last_ == Last::kStart || last_ == Last::kOperator || last_ == Last::kOpen; }
    bool operator_may_follow() const {
        return last_ == Last::kField || last_ == Last::kConstant || last_ == Last::kClose;
    }

    bool step(char c) {
        if (c == ' ' || c == '\0') {
            if (in_bracket_) return fail(kMsgFormulaBracketOpen);
            return flush_token();
        }
        if (c == '(') {
            if (!operand_may_follow()) return fail(kMsgFormulaOutOfPlace, 5);
            // The evaluator holds nine open groups above the formula itself.
            if (open_groups_ == kMaxFormulaGroups) return fail(kMsgFormulaOutOfPlace, kFormulaTooDeep);
            ++open_groups_;
            last_ = Last::kOpen;
            return put('(');
        }
        if (c == ')') {
            if (in_bracket_) return fail(kMsgFormulaBracketOpen);
            if (open_groups_ == 0) return fail(kMsgFormulaNoGroup);
            // The flush must come before the check below: in (5) the 5 is still pending and only
            // now becomes the operand that makes the parenthesis legal. An empty pair is refused
            // with argument 4.
            if (!flush_token()) return false;
            --open_groups_;
            if (!operator_may_follow()) return fail(kMsgFormulaOutOfPlace, 4);
            last_ = Last::kClose;
            return put(')');
        }
        if (is_operator(c)) {
            if (!flush_token()) return false;
            // There are no signs: in -5 no operand stands before the minus, so it is refused with
            // argument 2.
            if (!operator_may_follow()) return fail(kMsgFormulaOutOfPlace, 2);
            last_ = Last::kOperator;
            return put(static_cast<uint8_t>(c));
        }
        if (c == '[') {
            if (!operand_may_follow()) return fail(kMsgFormulaOutOfPlace, 1);
            in_bracket_ = true;
            token_length_ = 0;
            return true;
        }
        if (c == ']') {
            if (!in_bracket_) return fail(kMsgFormulaNoBracket);
            in_bracket_ = false;
            return field_item();
        }
        if (token_length_ == kMaxToken) return fail(kMsgFormulaLongToken);
        token_[token_length_++] = c;
        return true;
    }

    // The bracketed token: T1 to T9, the record count or a field from 12 on.
    bool field_item() {
        // token_ carries no terminator; the extra zeroed byte supplies one even for a token of
        // full length.
        char token[kMaxToken + 1] = {};
        for (size_t i = 0; i < token_length_; ++i)
            token[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(token_[i])));
        token_length_ = 0;
        int field = 0;
        if (token[0] == 'T' && token[1] >= '1' && token[1] <= '9' && token[2] == '\0') {
            field = dictionary_.calc_field(token[1] - '0');
        } else {
            char* end = nullptr;
            // The first character must be a digit, which keeps out the signs strtol would accept.
            // The end check then refuses a token such as 16A, where reading stops at the A.
            const long n = token[0] >= '0' && token[0] <= '9' ? std::strtol(token, &end, 10) : -1;
            const bool whole = end != nullptr && *end == '\0';
            if (!whole || !(n == kFieldRecordCount || (n >= kFirstActivityField && n < dictionary_.count())))
                return fail(kMsgFormulaBadField, token);
            field = static_cast<int>(n);
            const FieldEntry* entry = dictionary_.field(field);
            const uint8_t type = entry ? entry->type : 0;
            // This is a warning only: the field is compiled all the same, and field_as_number
            // converts it at run time.
            if (attended_ && (type < kInteger || type == kDate || type == kPhone))
                report_message(kMsgFormulaNotNumeric, field);
        }
        last_ = Last::kField;
        // The number is stored in one byte, so field numbers have to stay below 256 to come back
        // unchanged.
        return put(kFormulaField) && put(static_cast<uint8_t>(field));
    }

    // A pending token after an operator, '(' or at the start is a constant;
    // anywhere else it is dropped.
    bool flush_token() {
        if (token_length_ == 0) return true;
        char token[kMaxToken + 1] = {};
        std::memcpy(token, token_, token_length_);
        token_length_ = 0;
        // In 12 34+5 the 34 ends while an operator is due, so it is dropped and the code holds
        // 12+5.
        if (!operand_may_follow()) return true;
        // strtod reads as far as it can: 12x counts as 12, and a token with no leading number as
        // 0.
        const double value = std::strtod(token, nullptr);
        if (!put(kFormulaConstant)) return false;
        if (at_ + sizeof value > sizeof out_.code) return too_long();
        // Copied as bytes because a constant can start at any offset; the evaluator reads it back
        // the same way.
        std::memcpy(out_.code + at_, &value, sizeof value);
        at_ += sizeof value;
        last_ = Last::kConstant;
        return true;
    }

    bool put(uint8_t byte) {
        if (at_ >= sizeof out_.code) return too_long();
        out_.code[at_++] = byte;
        return true;
    }

    // The block is sized for the longest formula; this is the refusal of
    // anything that still would not fit.
    bool too_long() {
        report_text("The formula is too long to compile");
        return false;
    }

    // Each shows its message and stops the compile.
    static bool fail(int message) {
        report_message(message);
        return false;
    }
    static bool fail(int message, int argument) {
        report_message(message, argument);
        return false;
    }
    static bool fail(int message, const char* argument) {
        report_message(message, argument);
        return false;
    }

    CompiledFormula& out_;
    const ReportDictionary& dictionary_;
    bool attended_;
    size_t at_ = 0;
    Last last_ = Last::kStart;
    bool in_bracket_ = false;
    int open_groups_ = 0;
    char token_[kMaxToken] = {};
    size_t token_length_ = 0;
};

struct Level {
    double value = 0;
    char op = 0;                 // 0 none, 'A' assign, or an operator
};

// Uses up the waiting operator and leaves 'A', so a further operand without an operator would
// replace the value. Dividing by zero gives 0.
void apply_operand(Level& level, double x) {
    switch (level.op) {
    case '*': level.value *= x; break;
    case '+': level.value += x; break;
    case '-': level.value -= x; break;
    case '/': level.value = x != 0 ? level.value / x : 0; break;
    default: level.value = x; break;
    }
    level.op = 'A';
}

// Applies a finished group to the level below. Unlike in apply_operand, a zero divisor leaves the
// value alone: 10/(0) stays 10, while 10/0 gives 0.
void close_group(Level& below, double inner) {
    switch (below.op) {
    case '*': below.value *= inner; break;
    case '+': below.value += inner; break;
    case '-': below.value -= inner; break;
    case '/':
        if (inner != 0) below.value /= inner;
        break;
    default: below.value = inner; break;
    }
    below.op = 0;
}

// The leading decimal number of n characters of text.
double leading_number(const unsigned char* value, size_t n) {
    // The zeroed extra byte ends the text for strtod, which stops at the first character that fits
    // no number: 555-1234 gives 555.
    char text[kNoValueSize + 1] = {};
    std::memcpy(text, value, n < kNoValueSize ? n : kNoValueSize);
    return std::strtod(text, nullptr);
}

}  // namespace

int compile_formula(const char* text, CompiledFormula& out, const ReportDictionary& dictionary, bool attended) {
    return FormulaCompiler(out, dictionary, attended).compile(text);
}

double evaluate_formula(const CompiledFormula& formula, const ReportDictionary& dictionary, const FieldRef* refs) {
    Level levels[kFormulaLevels];
    int depth = 0;
    int unheld = 0;               // groups past the stack (never compiled; skipped safely)
    const uint8_t* code = formula.code;
    // An item is taken only if its operand bytes fit in the block; a truncated one falls through
    // to the break.
    for (size_t at = 0; at < sizeof formula.code;) {
        const uint8_t item = code[at];
        if (item == kFormulaField && at + 1 < sizeof formula.code) {
            apply_operand(levels[depth], field_as_number(refs, code[at + 1], dictionary));
            at += 2;
        } else if (item == kFormulaConstant && at + kFormulaConstantSize <= sizeof formula.code) {
            double x = 0;
            std::memcpy(&x, code + at + 1, sizeof x);
            apply_operand(levels[depth], x);
            at += kFormulaConstantSize;
        } else if (item == '(') {
            // The new level starts with 'A' so that its first operand sets the value. In 2*(3+4)
            // the outer level waits with 2 and '*', the inner one reaches 7, and closing gives 14.
            if (depth + 1 < kFormulaLevels) levels[++depth] = Level{0, 'A'};
            else ++unheld;
            ++at;
        } else if (item == ')') {
            if (unheld > 0) --unheld;
            else if (depth > 0) {
                const double inner = levels[depth].value;
                close_group(levels[--depth], inner);
            }
            ++at;
        } else if (is_operator(static_cast<char>(item))) {
            levels[depth].op = static_cast<char>(item);
            ++at;
        } else {
            break;            // the end mark, or bytes that are not code
        }
    }
    // A group still open at the end does not reach the result: 2*(3 yields 2.
    return levels[0].value;
}

long integer_value(const unsigned char* value, int width) {
    if (width >= 4) {
        int32_t n = 0;
        std::memcpy(&n, value, sizeof n);
        return n;
    }
    int16_t n = 0;
    std::memcpy(&n, value, sizeof n);
    return n;
}

double field_as_number(const FieldRef* refs, int field, const ReportDictionary& dictionary) {
    const FieldEntry* entry = dictionary.field(field);
    // A field with no entry, slot or value counts as 0, so the formula still gives a result.
    if (entry == nullptr || field < 0 || field >= kReportFieldSlots || refs[field].value == nullptr) return 0;
    const unsigned char* v = refs[field].value;
    switch (entry->type) {
    case kInteger: return static_cast<double>(integer_value(v, refs[field].width));
    case kNumeric:
    case kDollar:
    case kPercent: {
        double d = 0;
        std::memcpy(&d, v, sizeof d);
        // Percent values enter the formula as fractions: 12.5 becomes 0.125.
        return entry->type == kPercent ? d / 100 : d;
    }
    case kDate: {
        const char* date = reinterpret_cast<const char*>(v);
        if (field_is_blank(date, 8)) return 0;
        char text[9] = {};
        std::memcpy(text, date, 8);
        int year = 0, month = 0, day = 0;
        if (std::sscanf(text, "%4d%2d%2d", &year, &month, &day) < 1) return 0;
        // Gives a day number for subtracting dates. Each year adds 365, so leap days of past years
        // are not added up.
        return static_cast<double>(year) * 365 + day_of_year(year, month, day);
    }
    case kPhone: return leading_number(v, 20);
    case kTime: {
        char hours[3] = {}, minutes[3] = {};
        std::memcpy(hours, v, 2);
        std::memcpy(minutes, v + 2, 2);
        // Times become hours with a fraction: 1330 gives 13.5.
        return std::atoi(hours) + std::atoi(minutes) / 60.0;
    }
    case kTinyInteger: return *v;
    // Other types are read as text for the dictionary length, which leading_number caps at its
    // buffer.
    default: return leading_number(v, entry->length);
    }
}
